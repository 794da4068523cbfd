import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { strFromU8, unzipSync } from "fflate";
import { policyViolations, recordedCalls } from "./browser.mjs";
import { pageSession } from "./session.mjs";

const CLIP_COUNT = 2500;

function doneClip(i) {
  return {
    id: `1700000000000-${i}`,
    filename: `clip-${i}.mp4`,
    path: `/home/e2e/clips/clip-${i}.mp4`,
    durationSec: 12.5,
    resolution: "3840x2160",
    status: "done",
    title: `Harbour at dawn, take ${i}`,
    description: `Fishing boats leave the harbour at first light; gulls circle the masts. Take ${i}.`,
    keywords: ["harbour", "boats", "dawn", "sea", `take ${i}`],
    location: "Brest, Brittany, France",
    reviewed: i % 2 === 0,
  };
}

describe("Excel export in a real browser", () => {
  const session = pageSession();

  it("writes a large workbook under the page's script policy", async () => {
    const { page, problems } = session.browser;
    session.server.setScript({
      api_key_status: { reply: { claude: true } },
      "(save dialog)": { reply: "/out/quorvella-metadata.xlsx" },
      "(write file)": { reply: null },
    });
    await page.goto(session.server.url);
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    await page.evaluate((clips) => localStorage.setItem("clipvane:queue", JSON.stringify(clips)), Array.from({ length: CLIP_COUNT }, (_, i) => doneClip(i)));
    await page.reload();

    // Keep the written bytes, which the stand-in only counts.
    await page.evaluate(() => {
      const original = window.__QUORVELLA_BRIDGE__;
      window.__QUORVELLA_BRIDGE__ = Object.freeze({
        ...original,
        writeFile(path, bytes) {
          window.__E2E_WRITTEN__ = { path, bytes: Array.from(bytes) };
          return original.writeFile(path, bytes);
        },
      });
    });

    await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: /^Review/ }).click();
    await page.getByRole("button", { name: "Export", exact: true }).click();
    await page.getByRole("button", { name: "Excel (.xlsx)" }).click();
    await page.getByRole("radio", { name: /All analyzed clips/ }).check();
    await page.getByRole("checkbox", { name: "Duration, resolution, date processed" }).check();
    await page.getByRole("button", { name: `Export ${CLIP_COUNT} clips` }).click();
    await page.getByText("Exported successfully.").waitFor();

    const calls = (await recordedCalls(page)).filter((call) => call.name.startsWith("("));
    assert.deepEqual(calls[0], {
      name: "(save dialog)",
      args: { defaultPath: "quorvella-metadata.xlsx", filters: [{ name: "Excel", extensions: ["xlsx"] }] },
    });
    assert.equal(calls[1].name, "(write file)");
    assert.equal(calls[1].args.path, "/out/quorvella-metadata.xlsx");

    const written = await page.evaluate(() => window.__E2E_WRITTEN__);
    const bytes = Uint8Array.from(written.bytes);
    assert.deepEqual(Array.from(bytes.subarray(0, 4)), [0x50, 0x4b, 0x03, 0x04]);
    const parts = unzipSync(bytes);
    const sheet = strFromU8(parts["xl/worksheets/sheet1.xml"]);
    assert.ok(sheet.length > 160_000, `the sheet part is ${sheet.length} bytes`);
    assert.equal((sheet.match(/<row /g) ?? []).length, CLIP_COUNT + 1);
    assert.match(strFromU8(parts["xl/workbook.xml"]), /name="Sheet1"/);

    assert.deepEqual(await policyViolations(page), []);
    assert.deepEqual(problems, []);
  });
});

describe("the Export dialog's keyboard focus in a real browser", () => {
  const session = pageSession();

  it("keeps the dialog open when Enter is pressed again while an export runs", async () => {
    const { page, problems } = session.browser;
    session.server.setScript({ api_key_status: { reply: { claude: true } } });
    await page.goto(session.server.url);
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    await page.evaluate((clip) => localStorage.setItem("clipvane:queue", JSON.stringify([clip])), doneClip(0));
    await page.reload();
    // The save dialog stays open until the test lets it fail.
    await page.evaluate(() => {
      const original = window.__QUORVELLA_BRIDGE__;
      window.__QUORVELLA_BRIDGE__ = Object.freeze({
        ...original,
        saveDialog: () => new Promise((_resolve, reject) => (window.__E2E_FAIL_SAVE__ = reject)),
      });
    });

    await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: /^Review/ }).click();
    await page.getByRole("button", { name: "Export", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Export metadata" });
    await dialog.getByRole("button", { name: "Export 1 clip" }).focus();
    await page.keyboard.press("Enter");
    await dialog.getByRole("button", { name: "Exporting…" }).waitFor();
    await page.waitForFunction(() => typeof window.__E2E_FAIL_SAVE__ === "function");
    await page.keyboard.press("Enter");
    assert.equal(await dialog.isVisible(), true);

    const focus = () =>
      page.evaluate(() => {
        const active = document.activeElement;
        const style = getComputedStyle(active);
        return {
          name: active.className || active.textContent,
          ring: active.matches(":focus-visible") && style.outlineStyle === "none" && style.boxShadow.includes("rgba(242, 169, 59, 0.7)"),
        };
      });
    assert.deepEqual(await focus(), { name: "dialog-body", ring: true });
    await page.evaluate(() => window.__E2E_FAIL_SAVE__("Couldn't show the save dialog: no display"));
    await dialog.getByText("Couldn't show the save dialog: no display").waitFor();
    assert.deepEqual(await focus(), { name: "dialog-body", ring: true });
    await page.keyboard.press("Tab");
    assert.equal((await focus()).name, "CSV");
    assert.deepEqual(problems, []);
  });
});
