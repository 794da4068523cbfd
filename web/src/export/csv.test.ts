import { describe, expect, it } from "vitest";
import type { ClipRecord, UsageEntry } from "../storage";
import { defaultExportColumns, type ExportColumns } from "./columns";
import { buildMetadataCsv, buildUsageCsv, csvCell, fourDecimals } from "./csv";

const NOW = new Date("2025-06-30T23:59:59.000Z");

function clip(extra: Partial<ClipRecord> = {}): ClipRecord {
  return {
    id: "1",
    filename: "a.mp4",
    path: "/v/a.mp4",
    durationSec: 12.5,
    resolution: "1920x1080",
    status: "done",
    title: "Harbour at dawn",
    description: "Boats",
    keywords: ["sea", "boat"],
    location: "Brest, France",
    ...extra,
  };
}

const ALL: ExportColumns = { filename: true, metadata: true, location: true, technical: true };

describe("csvCell", () => {
  it.each([
    ["plain", "plain"],
    ["", ""],
    ["=SUM(A1)", "'=SUM(A1)"],
    ["+1", "'+1"],
    ["@cmd", "'@cmd"],
    ["\tindent", "'\tindent"],
    ["\rline", "\"'\rline\""],
    ["-33.86, 151.2", "\"'-33.86, 151.2\""],
    ["a,b", '"a,b"'],
    ['say "hi"\nthen go', '"say ""hi""\nthen go"'],
    ["a\r\nb", '"a\r\nb"'],
    ["em — dash", "em — dash"],
    ["a; b", "a; b"],
    ["x=1", "x=1"],
    ["'quoted", "'quoted"],
  ])("%j becomes %j", (text, expected) => {
    expect(csvCell(text)).toBe(expected);
  });
});

describe("buildMetadataCsv", () => {
  it("writes the default groups with a header row and no trailing line break", () => {
    expect(buildMetadataCsv([clip()], defaultExportColumns, NOW)).toBe(
      "Filename,Title,Description,Keywords,Location\r\na.mp4,Harbour at dawn,Boats,sea; boat,\"Brest, France\"",
    );
  });

  it.each([
    [{ filename: true, metadata: false, location: false, technical: false }, "Filename\r\na.mp4"],
    [{ filename: true, metadata: false, location: true, technical: false }, 'Filename,Location\r\na.mp4,"Brest, France"'],
    [
      { filename: true, metadata: false, location: false, technical: true },
      "Filename,Duration (s),Resolution,Date processed\r\na.mp4,13,1920x1080,2025-06-30",
    ],
  ] as Array<[ExportColumns, string]>)("column groups %j", (columns, expected) => {
    expect(buildMetadataCsv([clip()], columns, NOW)).toBe(expected);
  });

  it("leaves missing values empty and keeps the clips' order", () => {
    const bare: ClipRecord = { id: "2", filename: "b.mov", path: "/v/b.mov", durationSec: null, resolution: null, status: "done" };
    expect(buildMetadataCsv([bare, clip({ durationSec: 0.4, keywords: ["a;b", "c"] })], ALL, NOW)).toBe(
      [
        "Filename,Title,Description,Keywords,Location,Duration (s),Resolution,Date processed",
        "b.mov,,,,,,,2025-06-30",
        'a.mp4,Harbour at dawn,Boats,a;b; c,"Brest, France",0,1920x1080,2025-06-30',
      ].join("\r\n"),
    );
  });

  it("quotes a description with quotes and a line break, and guards a formula title", () => {
    const csv = buildMetadataCsv([clip({ title: "=SUM(A1)", description: 'He said "go"\nand left' })], defaultExportColumns, NOW);
    expect(csv.split("\r\n")[1]).toBe(`a.mp4,'=SUM(A1),"He said ""go""\nand left",sea; boat,"Brest, France"`);
  });

  it("is the header alone for no clips", () => {
    expect(buildMetadataCsv([], defaultExportColumns, NOW)).toBe("Filename,Title,Description,Keywords,Location");
  });
});

describe("buildUsageCsv", () => {
  const entry = (extra: Partial<UsageEntry>): UsageEntry => ({
    timestamp: "2025-01-02T03:04:05.678Z",
    filename: "a.mp4",
    provider: "claude-haiku",
    frameCount: 12,
    estimatedCost: 0.0025118,
    status: "done",
    ...extra,
  });

  it("writes six columns in the given order with the model key and four decimals", () => {
    expect(buildUsageCsv([entry({}), entry({ filename: "x, y.mov", provider: "gpt-4o", frameCount: 0, estimatedCost: 0, status: "error" })])).toBe(
      [
        "Timestamp,Filename,Provider,Frames,Estimated cost,Status",
        "2025-01-02T03:04:05.678Z,a.mp4,claude-haiku,12,0.0025,done",
        '2025-01-02T03:04:05.678Z,"x, y.mov",gpt-4o,0,0.0000,error',
      ].join("\r\n"),
    );
  });

  it.each([
    [0.0025118, "0.0025"],
    [0, "0.0000"],
    [0.00005, "0.0001"],
    [0.00015, "0.0001"],
    [1.23456, "1.2346"],
    [0.100472, "0.1005"],
  ])("writes the cost %s as %s", (cost, expected) => {
    expect(fourDecimals(cost)).toBe(expected);
  });
});
