import { describe, expect, it } from "vitest";
import type { AnalysisSettings, ClipRecord } from "../storage";
import {
  claudeImageTokens,
  estimateCost,
  estimateQueueCost,
  formatCost,
  frameSizeFor,
  gpt4oImageTokens,
  gpt6ImageTokens,
  parseResolution,
} from "./cost";

function clip(durationSec: number | null, resolution: string | null, status: ClipRecord["status"] = "queued"): ClipRecord {
  return { id: "x", filename: "x.mp4", path: "/x.mp4", durationSec, resolution, status };
}

const settings = (provider: string, frameSampleSeconds = 5): AnalysisSettings => ({
  provider,
  targetKeywordCount: 20,
  frameSampleSeconds,
});

describe("parseResolution", () => {
  it.each([
    ["1920x1080", 1920, 1080],
    ["1920 × 1080", 1920, 1080],
    ["clip 1920x1080 25p", 1920, 1080],
    ["3840x2160", 3840, 2160],
    ["0x1080", 1920, 1080],
    ["1280x0", 1920, 1080],
    ["1920X1080", 1920, 1080],
    ["", 1920, 1080],
    [null, 1920, 1080],
    [undefined, 1920, 1080],
    ["wide", 1920, 1080],
    ["a 10x 5 b 640x480", 10, 5],
  ])("reads %j as %d x %d", (text, width, height) => {
    expect(parseResolution(text)).toEqual({ width, height });
  });
});

describe("frame size and image tokens", () => {
  it.each([
    [1920, 1080, 1600, 900],
    [4096, 2160, 1600, 844],
    [1080, 1920, 900, 1600],
    [640, 480, 640, 480],
    [1601, 1601, 1600, 1600],
    [1599, 1, 1599, 1],
    [1, 5000, 2, 1600],
  ])("%d x %d is sampled at %d x %d", (w, h, fw, fh) => {
    expect(frameSizeFor(w, h)).toEqual({ width: fw, height: fh });
  });

  it.each([
    [1600, 900, 1914, 1105, 1740],
    [1600, 844, 1798, 1105, 1620],
    [900, 1600, 1914, 1105, 1740],
    [640, 480, 414, 425, 360],
    [1600, 1600, 3364, 765, 3000],
  ])("a %d x %d frame costs Claude %d, gpt-4o %d, gpt-6 %d tokens", (w, h, claude, gpt4o, gpt6) => {
    expect(claudeImageTokens(w, h)).toBe(claude);
    expect(gpt4oImageTokens(w, h)).toBe(gpt4o);
    expect(gpt6ImageTokens(w, h)).toBe(gpt6);
  });

  it("shrinks a frame too large for Claude's tile limit", () => {
    // 2576 x 2576 gives 92 x 92 tiles, above the limit; the loop shrinks from the original size.
    const tokens = claudeImageTokens(4000, 4000);
    expect(tokens).toBeLessThanOrEqual(4784);
    expect(tokens).toBeGreaterThan(4000);
  });
});

describe("estimateCost", () => {
  it.each([
    ["claude-haiku", 0.0025118, "$0.00"],
    ["claude-sonnet", 0.050236, "$0.05"],
    ["claude-opus", 0.100472, "$0.10"],
    ["gpt-4o", 0.03765, "$0.04"],
    ["gpt-6-sol", 0.05606, "$0.06"],
    ["gpt-6-luna", 0.002803, "$0.00"],
  ])("12 frames of a 1920x1080 clip with %s cost %d", (model, cost, shown) => {
    const estimate = estimateCost(model, 12, "1920x1080");
    expect(estimate).toBeCloseTo(cost, 12);
    expect(formatCost(estimate)).toBe(shown);
  });

  it.each(["claude-haiku", "gpt-4o", "no-such-model"])("is 0 for no frames with %s", (model) => {
    expect(estimateCost(model, 0, "1920x1080")).toBe(0);
    expect(estimateCost(model, -3, null)).toBe(0);
  });

  it.each(["no-such-model", "constructor", "toString", "__proto__"])(
    "estimates an unknown model key %s at 0 instead of failing",
    (model) => {
      expect(estimateCost(model, 12, "1920x1080")).toBe(0);
      expect(estimateQueueCost([clip(60, "1920x1080")], settings(model))).toBe(0);
    },
  );
});

describe("estimateQueueCost", () => {
  it("adds the worked three-clip queue", () => {
    const queue = [clip(60, "1920x1080"), clip(null, null, "done"), clip(12.5, "3840x2160", "error")];
    const total = estimateQueueCost(queue, settings("claude-sonnet"));
    expect(total).toBeCloseTo(0.093288, 12);
    expect(formatCost(total)).toBe("$0.09");
  });

  it.each([
    [0, 5, 1],
    [null, 5, 6],
    [null, 7, 5],
    [60, 5, 12],
    [61, 5, 13],
  ])("a clip of %s s at interval %d counts %d frames", (duration, interval, frames) => {
    expect(estimateQueueCost([clip(duration, "640x480")], settings("gpt-6-sol", interval))).toBeCloseTo(
      estimateCost("gpt-6-sol", frames, "640x480"),
      15,
    );
  });

  it("is 0 for an empty queue, shown as $0.00", () => {
    expect(formatCost(estimateQueueCost([], settings("claude-opus")))).toBe("$0.00");
  });
});

describe("formatCost", () => {
  it.each([
    [0.125, "$0.13"],
    [0.005, "$0.01"],
    [1.005, "$1.00"],
    [12.3456, "$12.35"],
  ])("shows %d as %s", (value, shown) => {
    expect(formatCost(value)).toBe(shown);
  });
});
