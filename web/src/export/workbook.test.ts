import { strFromU8, unzipSync } from "fflate/browser";
import { beforeAll, describe, expect, it } from "vitest";
import type { ClipRecord } from "../storage";
import { installFakeBridge } from "../testing/fakeBridge";
import { defaultExportColumns, type ExportColumns } from "./columns";
import { saveWorkbookFile } from "./save";
import { buildMetadataSheet, headerCell } from "./workbook";

const NOW = new Date("2025-06-30T08:00:00.000Z");
const ALL: ExportColumns = { filename: true, metadata: true, location: true, technical: true };

function clip(extra: Partial<ClipRecord> = {}): ClipRecord {
  return {
    id: "1",
    filename: "a.mp4",
    path: "/v/a.mp4",
    durationSec: 12.5,
    resolution: "1920x1080",
    status: "done",
    title: "=SUM(A1)",
    description: "Boats, \"small\"",
    keywords: ["sea", "boat"],
    location: "-33.86, 151.2",
    ...extra,
  };
}

describe("buildMetadataSheet", () => {
  it("gives bold headers and plain, unguarded values with the duration as a number", () => {
    expect(buildMetadataSheet([clip()], ALL, NOW)).toEqual([
      ["Filename", "Title", "Description", "Keywords", "Location", "Duration (s)", "Resolution", "Date processed"].map(headerCell),
      ["a.mp4", "=SUM(A1)", 'Boats, "small"', "sea; boat", "-33.86, 151.2", 13, "1920x1080", "2025-06-30"],
    ]);
    expect(headerCell("Title")).toEqual({ value: "Title", type: String, fontWeight: "bold" });
  });

  it("leaves out empty and missing values", () => {
    const bare: ClipRecord = { id: "2", filename: "b.mov", path: "/v/b.mov", durationSec: null, resolution: null, status: "done", title: "" };
    expect(buildMetadataSheet([bare], ALL, NOW)[1]).toEqual(["b.mov", null, null, null, null, null, null, "2025-06-30"]);
  });

  it("has the filename column alone when every optional group is off", () => {
    const columns: ExportColumns = { filename: true, metadata: false, location: false, technical: false };
    expect(buildMetadataSheet([clip()], columns, NOW)).toEqual([[headerCell("Filename")], ["a.mp4"]]);
  });
});

async function exportedParts(clips: ClipRecord[], columns: ExportColumns) {
  const bridge = installFakeBridge();
  const written: Array<{ path: string; bytes: Uint8Array }> = [];
  const dialogs: unknown[] = [];
  bridge.saveDialog = async (options) => {
    dialogs.push(options);
    return "/out/book.xlsx";
  };
  bridge.writeFile = async (path, bytes) => {
    written.push({ path, bytes });
    return null;
  };
  expect(await saveWorkbookFile(clips, columns, "quorvella-metadata.xlsx", NOW)).toBe(true);
  expect(dialogs).toEqual([{ defaultPath: "quorvella-metadata.xlsx", filters: [{ name: "Excel", extensions: ["xlsx"] }] }]);
  expect(written).toHaveLength(1);
  expect(written[0].path).toBe("/out/book.xlsx");
  const parts = unzipSync(written[0].bytes);
  return { parts, text: (name: string) => strFromU8(parts[name]) };
}

describe("saveWorkbookFile", () => {
  // jsdom's Blob has no arrayBuffer(); browsers' does. Read it the older way here.
  beforeAll(() => {
    if (typeof Blob.prototype.arrayBuffer === "function") return;
    Blob.prototype.arrayBuffer = function (this: Blob) {
      return new Promise<ArrayBuffer>((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(reader.result as ArrayBuffer);
        reader.onerror = () => reject(reader.error);
        reader.readAsArrayBuffer(this);
      });
    };
  });

  it("writes one sheet named Sheet1 with text and number cells and a bold header style", async () => {
    const { text } = await exportedParts([clip()], ALL);
    expect(text("xl/workbook.xml")).toContain('name="Sheet1"');
    const sheet = text("xl/worksheets/sheet1.xml");
    expect(sheet).not.toContain("<f>");
    expect(sheet).toMatch(/<c r="F2"[^>]*><v>13<\/v><\/c>/);
    expect(text("xl/sharedStrings.xml")).toContain("=SUM(A1)");
    expect(text("xl/styles.xml")).toContain("<b");
  });

  it("zips a workbook with parts over 160,000 bytes on the page's own thread", async () => {
    // Parts from 160,000 bytes on are the ones the library would hand to a worker.
    const many = Array.from({ length: 1400 }, (_, i) => clip({ id: String(i), filename: `clip-${i}.mp4`, title: `Title ${i} `.repeat(8) }));
    const { parts } = await exportedParts(many, ALL);
    expect(parts["xl/worksheets/sheet1.xml"].length).toBeGreaterThan(160_000);
    expect(parts["xl/sharedStrings.xml"].length).toBeGreaterThan(160_000);
  });

  it("builds and writes nothing when the save dialog is cancelled", async () => {
    const bridge = installFakeBridge();
    let writes = 0;
    bridge.writeFile = async () => {
      writes += 1;
      return null;
    };
    expect(await saveWorkbookFile([clip()], defaultExportColumns, "quorvella-metadata.xlsx", NOW)).toBe(false);
    expect(writes).toBe(0);
  });
});
