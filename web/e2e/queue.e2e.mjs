import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { policyViolations, recordedCalls } from "./browser.mjs";
import { pageSession } from "./session.mjs";

// A 1 x 1 image, standing in for the host's thumbnail data URL.
const PIXEL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const LONG_NAME = `${"a-very-long-clip-name-".repeat(8)}.mp4`;

const HOST = {
  api_key_status: { reply: { claude: true, openai: false } },
  probe_video: { reply: { durationSec: 60, width: 1920, height: 1080 } },
  video_thumbnail: { reply: PIXEL },
  extract_frames: { reply: ["/tmp/quorvella-frames-1/frame_001.jpg"], delayMs: 400 },
  read_gps: { reply: null },
  analyze_frames: { reply: { title: "Harbour at dusk", description: "Boats.", keywords: ["harbour"], locationGuess: null } },
  cleanup_frames: { reply: null },
};

describe("the queue in a real browser", () => {
  const session = pageSession();

  async function load(script, options = {}) {
    session.server.setScript(script);
    if (options.reducedMotion) await session.browser.page.emulateMedia({ reducedMotion: "reduce" });
    await session.browser.page.setViewportSize({ width: 1000, height: 700 });
    await session.browser.page.goto(session.server.url);
  }

  // Polled at every frame: a run step may show for less than the locators' polling interval.
  const runButtonShows = (page, text) =>
    page.waitForFunction((t) => document.querySelector(".screen-header .btn-primary")?.textContent === t, text);

  const drag = (page, event) =>
    page.evaluate((e) => window.__E2E__.dragHandlers.forEach((handler) => handler(e)), event);

  it("takes dropped clips, shows their thumbnails under the policy, and runs them", async () => {
    const { page, problems } = session.browser;
    await load(HOST);
    const zone = page.locator(".dropzone");
    await zone.waitFor();
    await page.waitForFunction(() => window.__E2E__.dragHandlers.length === 1);

    await drag(page, { type: "enter" });
    assert.match(await zone.getAttribute("class"), /dropzone-active/);
    // The colour changes over 0.12 s.
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".dropzone")).borderTopColor === "rgb(242, 169, 59)");
    await drag(page, { type: "drop", paths: [`/home/ana/v/${LONG_NAME}`, "/home/ana/v/notes.txt", "/home/ana/v/b.MOV"] });

    const rows = page.locator(".queue-rows .queue-row");
    await page.getByText("2 clips").waitFor();
    await page.locator(".queue-thumb img").nth(1).waitFor();
    const layout = await page.evaluate(() => {
      const row = document.querySelector(".queue-rows .queue-row");
      const name = row.querySelector(".queue-clip-name");
      const img = row.querySelector(".queue-thumb img");
      return {
        columns: getComputedStyle(row).gridTemplateColumns.split(" ").slice(1),
        cut: name.scrollWidth > name.clientWidth && getComputedStyle(name).textOverflow === "ellipsis",
        thumb: [row.querySelector(".queue-thumb").offsetWidth, row.querySelector(".queue-thumb").offsetHeight],
        imageLoaded: img.complete && img.naturalWidth === 1,
      };
    });
    assert.deepEqual(layout, { columns: ["88px", "104px", "160px", "36px"], cut: true, thumb: [64, 36], imageLoaded: true });
    assert.equal(await rows.first().locator(".queue-meta").first().textContent(), "1:00");

    await page.getByRole("button", { name: "Start analysis" }).click();
    await runButtonShows(page, "Analyzing 1 of 2");
    assert.match(await rows.first().getAttribute("class"), /queue-row-active/);
    await runButtonShows(page, "Analyzing 2 of 2");
    await runButtonShows(page, "Start analysis");
    await page.getByRole("button", { name: /Review 2 results/ }).waitFor();

    const stored = await page.evaluate(() => ({
      queue: JSON.parse(localStorage.getItem("clipvane:queue")).map((clip) => clip.status),
      usage: JSON.parse(localStorage.getItem("clipvane:usage-log")).length,
      batches: JSON.parse(localStorage.getItem("clipvane:batch-history")).length,
    }));
    assert.deepEqual(stored, { queue: ["done", "done"], usage: 2, batches: 1 });
    const names = (await recordedCalls(page)).map((call) => call.name);
    assert.equal(names.filter((name) => name === "cleanup_frames").length, 2);

    // On the Review screen the drops are not taken.
    await page.getByRole("button", { name: "Review" }).first().click();
    await page.waitForFunction(() => window.__E2E__.dragHandlers.length === 0);
    assert.deepEqual(await policyViolations(page), []);
    assert.deepEqual(problems, []);
  });

  it("with reduced motion the indeterminate bar and dialogs do not animate", async () => {
    const { page, problems } = session.browser;
    const failing = { ...HOST, extract_frames: { error: "Not a readable video file: /v/a.mp4", delayMs: 1500 } };
    await load(failing, { reducedMotion: true });
    await page.locator(".dropzone").waitFor();
    await page.waitForFunction(() => window.__E2E__.dragHandlers.length === 1);
    await drag(page, { type: "drop", paths: ["/v/a.mp4"] });
    await page.getByRole("button", { name: "Start analysis" }).click();
    const bar = page.locator(".queue-progress .progress-indeterminate > *");
    await bar.waitFor();
    // The one shortened iteration may still be running when the bar appears; sample after it.
    await page.waitForTimeout(100);
    const positions = [];
    for (let i = 0; i < 3; i += 1) {
      positions.push(await bar.evaluate((el) => getComputedStyle(el).transform));
      await page.waitForTimeout(100);
    }
    assert.equal(new Set(positions).size, 1);

    await page.getByRole("button", { name: /Failed/ }).click();
    const dialog = page.getByRole("dialog", { name: "Analysis failed" });
    assert.equal(await dialog.evaluate((el) => getComputedStyle(el).animationDuration), "0.001s");
    await dialog.getByText("Not a readable video file: /v/a.mp4").waitFor();
    await dialog.getByRole("button", { name: "Re-queue" }).click();
    await page.getByText("Queued", { exact: true }).waitFor();
    assert.deepEqual(problems, []);
  });
});
