import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { pageSession } from "./session.mjs";

const PIXEL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

const CLIP = {
  id: "1700000000000-0",
  filename: "harbour.mp4",
  path: "/home/e2e/clips/harbour.mp4",
  durationSec: 12.5,
  resolution: "3840x2160",
  status: "done",
  title: "Harbour at dawn",
  description: "Fishing boats leave the harbour.",
  keywords: ["harbour", "boats", "dawn", "sea"],
  location: "Brest, Brittany, France",
};

describe("the review screen in a real browser", () => {
  const session = pageSession();

  it("keeps the keyboard focus among the keywords when one is removed with Enter", async () => {
    const { page, problems } = session.browser;
    session.server.setScript({ api_key_status: { reply: { claude: true } }, video_thumbnail: { reply: PIXEL } });
    await page.goto(session.server.url);
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    await page.evaluate((clip) => localStorage.setItem("clipvane:queue", JSON.stringify([clip])), CLIP);
    await page.reload();
    await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: /^Review/ }).click();

    const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);
    await page.getByRole("button", { name: "Remove keyword boats" }).focus();
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Remove keyword boats" }).waitFor({ state: "detached" });
    assert.equal(await focused(), "Remove keyword dawn");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "Remove keyword sea");

    // The last chip hands the focus back to the one before it.
    await page.keyboard.press("Enter");
    await page.getByRole("button", { name: "Remove keyword sea" }).waitFor({ state: "detached" });
    assert.equal(await focused(), "Remove keyword dawn");
    await page.keyboard.press("Tab");
    assert.equal(await focused(), "Add keyword");

    await page.waitForFunction(() => JSON.parse(localStorage.getItem("clipvane:queue"))[0].keywords.join() === "harbour,dawn");
    assert.deepEqual(problems, []);
  });
});
