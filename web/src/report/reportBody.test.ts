import { describe, expect, it } from "vitest";
import { STORAGE_KEYS, type ClipRecord, type UsageEntry } from "../storage";
import {
  CUT_OFF_NOTE,
  buildReportBody,
  emailBodyLimit,
  encodedLength,
  fitReportForEmail,
  reportModelName,
} from "./reportBody";

const CLIP: ClipRecord = {
  id: "1",
  filename: "a.mp4",
  path: "/v/a.mp4",
  durationSec: 3,
  resolution: null,
  status: "done",
  title: " Harbour ",
  description: "Boats\nat dawn",
  keywords: ["sea", "boat"],
  location: "Brest, France",
};

describe("buildReportBody", () => {
  it("writes eleven lines with the clip's texts untrimmed", () => {
    expect(buildReportBody(CLIP, "Harmful or unsafe", "  rude words \n", "Claude Haiku")).toBe(
      [
        "Reason: Harmful or unsafe",
        "Details: rude words",
        "",
        "Generated content",
        "Title:  Harbour ",
        "Description: Boats",
        "at dawn",
        "Location: Brest, France",
        "Keywords: sea, boat",
        "",
        "Model: Claude Haiku",
        "Quorvella version: 1.0.1",
      ].join("\n"),
    );
  });

  it("fills in for blank details, missing texts and an unknown model", () => {
    const bare: ClipRecord = { id: "2", filename: "b.mp4", path: "/v/b.mp4", durationSec: null, resolution: null, status: "done" };
    expect(buildReportBody(bare, "Something else", " \u3000 ", null)).toBe(
      "Reason: Something else\nDetails: (none)\n\nGenerated content\nTitle: \nDescription: \nLocation: \nKeywords: \n\nModel: Unknown\nQuorvella version: 1.0.1",
    );
  });
});

describe("encodedLength", () => {
  it.each(["", "plain-text_.!~*'()", "a b,c;d/e?f", "line\nbreak", "em — dash", "é ü ß", "東京", "😀🇫🇷", "%41"])(
    "agrees with encodeURIComponent for %j",
    (text) => {
      expect(encodedLength(text)).toBe(encodeURIComponent(text).length);
    },
  );

  it("counts a lone surrogate as the replacement character", () => {
    expect(encodedLength("a\ud800b")).toBe(encodeURIComponent("a\ufffdb").length);
  });

  it("measures the cut-off note at 47", () => {
    expect(encodedLength(CUT_OFF_NOTE)).toBe(47);
  });
});

/** The longest prefix of the body minus a multiple of 20 code points that fits, by brute force. */
function expectedCut(body: string): string {
  const points = Array.from(body);
  for (let kept = points.length; ; kept = Math.max(0, kept - 20)) {
    const prefix = points.slice(0, kept).join("");
    if (encodeURIComponent(prefix).length <= emailBodyLimit - 47 || kept === 0) return prefix + CUT_OFF_NOTE;
  }
}

describe("fitReportForEmail", () => {
  it.each([
    ["1800 plain characters", "a".repeat(1800), "a".repeat(1800)],
    ["600 spaces", " ".repeat(600), " ".repeat(600)],
    ["1801 plain characters", "a".repeat(1801), "a".repeat(1741) + CUT_OFF_NOTE],
    ["601 spaces", " ".repeat(601), " ".repeat(581) + CUT_OFF_NOTE],
    ["200 emoji", "😀".repeat(200), "😀".repeat(140) + CUT_OFF_NOTE],
  ])("%s", (_label, body, expected) => {
    expect(fitReportForEmail(body)).toBe(expected);
  });

  it("sends a body of exactly 1800 encoded characters whole, and cuts one of 1801", () => {
    const exact = "—".repeat(199) + "abcdefghi"; // 199 * 9 + 9
    expect(encodeURIComponent(exact).length).toBe(1800);
    expect(fitReportForEmail(exact)).toBe(exact);
    const over = exact + "j";
    expect(fitReportForEmail(over)).toBe(expectedCut(over));
    expect(fitReportForEmail(over).endsWith(CUT_OFF_NOTE)).toBe(true);
  });

  it.each([
    ["accented text", "Café à Orléans, été. ".repeat(60)],
    ["CJK text", "東京の港と船。".repeat(80)],
    ["an odd number of units before emoji", "x" + "🌊🚤".repeat(120)],
    ["mixed lines", "Title: dawn — sea\nKeywords: 波, boat, 🌅\n".repeat(40)],
    ["a long plain body", "Reason: x\n" + "word ".repeat(500)],
  ])("cuts %s 20 code points at a time, within the limit, never inside a code point", (_label, body) => {
    const cut = fitReportForEmail(body);
    expect(cut).toBe(expectedCut(body));
    expect(encodeURIComponent(cut).length).toBeLessThanOrEqual(emailBodyLimit);
    expect(Array.from(body).length - Array.from(cut.slice(0, -CUT_OFF_NOTE.length)).length).toSatisfy((n: number) => n % 20 === 0);
  });
});

describe("reportModelName", () => {
  const entry = (filename: string, provider: string, status: UsageEntry["status"] = "done"): UsageEntry => ({
    timestamp: "2025-01-01T00:00:00.000Z",
    filename,
    provider,
    frameCount: 1,
    estimatedCost: 0,
    status,
  });

  it.each([
    ["the newest done entry of that file name", [entry("a.mp4", "claude-haiku"), entry("a.mp4", "gpt-6-sol"), entry("b.mp4", "gpt-4o")], "GPT-6 Sol"],
    ["skipping failed entries", [entry("a.mp4", "claude-opus"), entry("a.mp4", "gpt-4o", "error")], "Claude Opus"],
    ["none for a model without a short name", [entry("a.mp4", "claude-opus"), entry("a.mp4", "mystery")], null],
    ["none without a done entry", [entry("a.mp4", "gpt-4o", "error"), entry("A.mp4", "gpt-4o")], null],
    ["none for an empty log", [], null],
  ])("finds %s", (_label, log, expected) => {
    localStorage.setItem(STORAGE_KEYS.usageLog, JSON.stringify(log));
    expect(reportModelName("a.mp4")).toBe(expected);
  });
});
