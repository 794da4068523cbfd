import { describe, expect, it } from "vitest";
import { deferred, installFakeBridge } from "../testing/fakeBridge";
import { BRIDGE_MISSING_TEXT } from "./bridge";
import {
  analyzeFrames,
  cleanupFrames,
  deleteApiKey,
  extractFrames,
  fetchApiKeyStatus,
  openFilesDialog,
  openReportEmail,
  probeVideo,
  readGps,
  reverseGeocode,
  saveApiKey,
  validateApiKey,
  videoThumbnail,
} from "./commands";
import { errorText } from "./errorText";
import { trimWhiteSpace } from "./text";

describe("command wrappers", () => {
  const cases: Array<[string, () => Promise<unknown>, string, Record<string, unknown>]> = [
    ["fetchApiKeyStatus", () => fetchApiKeyStatus(), "api_key_status", {}],
    ["saveApiKey", () => saveApiKey("claude", "sk-ant-1"), "save_api_key", { provider: "claude", key: "sk-ant-1" }],
    ["deleteApiKey", () => deleteApiKey("openai"), "delete_api_key", { provider: "openai" }],
    ["validateApiKey typed", () => validateApiKey("openai", "  sk-x \n"), "validate_api_key", { provider: "openai", apiKey: "sk-x" }],
    ["validateApiKey blanks", () => validateApiKey("claude", " \u3000\u0085 "), "validate_api_key", { provider: "claude", apiKey: null }],
    ["validateApiKey none", () => validateApiKey("claude"), "validate_api_key", { provider: "claude", apiKey: null }],
    ["openReportEmail", () => openReportEmail("S", "B\nC"), "open_report_email", { subject: "S", body: "B\nC" }],
    ["probeVideo", () => probeVideo("/v/a.mp4"), "probe_video", { path: "/v/a.mp4" }],
    ["videoThumbnail", () => videoThumbnail("/v/a.mp4", 1.5, 320), "video_thumbnail", { path: "/v/a.mp4", atSec: 1.5, width: 320 }],
    ["extractFrames", () => extractFrames("/v/a.mp4", 5), "extract_frames", { path: "/v/a.mp4", sampleSeconds: 5 }],
    ["cleanupFrames", () => cleanupFrames(["/t/f1.jpg"]), "cleanup_frames", { paths: ["/t/f1.jpg"] }],
    ["readGps", () => readGps("/v/a.mp4"), "read_gps", { path: "/v/a.mp4" }],
    ["reverseGeocode", () => reverseGeocode(48.1, -2.5), "reverse_geocode", { lat: 48.1, lon: -2.5 }],
    [
      "analyzeFrames",
      () => analyzeFrames(["/t/f1.jpg"], "gpt-4o", 20, { preferredKeywords: ["dusk"], styleNotes: "calm" }),
      "analyze_frames",
      { framePaths: ["/t/f1.jpg"], provider: "gpt-4o", targetKeywordCount: 20, preferredKeywords: ["dusk"], styleNotes: "calm" },
    ],
  ];

  it.each(cases)("%s sends its command and arguments", async (_label, call, name, args) => {
    const bridge = installFakeBridge({ [name]: () => ({ durationSec: null }) });
    await call();
    expect(bridge.calls).toEqual([{ name, args }]);
  });

  it.each(cases)("%s passes a rejection on unchanged", async (_label, call, name) => {
    const failure = { odd: "value" };
    installFakeBridge({
      [name]: () => {
        throw failure;
      },
    });
    await expect(call()).rejects.toBe(failure);
  });

  it("passes answers through", async () => {
    installFakeBridge({
      api_key_status: () => ({ claude: true, openai: false }),
      extract_frames: () => ["/t/a.jpg", "/t/b.jpg"],
      read_gps: () => null,
      reverse_geocode: () => "Rennes, Brittany, France",
      analyze_frames: () => ({ title: "T", description: "D", keywords: ["k"], locationGuess: null }),
    });
    expect(await fetchApiKeyStatus()).toEqual({ claude: true, openai: false });
    expect(await extractFrames("/v", 5)).toEqual(["/t/a.jpg", "/t/b.jpg"]);
    expect(await readGps("/v")).toBeNull();
    expect(await reverseGeocode(1, 2)).toBe("Rennes, Brittany, France");
    expect(await analyzeFrames([], "x", 5, { preferredKeywords: [], styleNotes: "" })).toEqual({
      title: "T",
      description: "D",
      keywords: ["k"],
      locationGuess: null,
    });
  });

  it("makes no call to clean up an empty frame list", async () => {
    const bridge = installFakeBridge({ cleanup_frames: () => null });
    await cleanupFrames([]);
    expect(bridge.calls).toEqual([]);
  });

  it.each([
    [{ durationSec: 12.5, width: 1920, height: 1080 }, { durationSec: 12.5, resolution: "1920x1080" }],
    [{ durationSec: 3, width: 0, height: 1080 }, { durationSec: 3, resolution: null }],
    [{ durationSec: 3, width: 1280, height: 0 }, { durationSec: 3, resolution: null }],
    [{ durationSec: null, width: null, height: null }, { durationSec: null, resolution: null }],
    [{ durationSec: 7, width: 640, height: null }, { durationSec: 7, resolution: null }],
  ])("probeVideo reads %j as %j", async (answer, expected) => {
    installFakeBridge({ probe_video: () => answer });
    expect(await probeVideo("/v/a.mp4")).toEqual(expected);
  });

  it("does not wait for one call before starting another", async () => {
    const first = deferred();
    const bridge = installFakeBridge({ extract_frames: () => first.promise, read_gps: () => null });
    const frames = extractFrames("/v", 5);
    await readGps("/v");
    expect(bridge.calls.map((c) => c.name)).toEqual(["extract_frames", "read_gps"]);
    first.resolve(["/t/a.jpg"]);
    expect(await frames).toEqual(["/t/a.jpg"]);
  });

  it("rejects with a text when the page runs outside the shell", async () => {
    await expect(fetchApiKeyStatus()).rejects.toBe(BRIDGE_MISSING_TEXT);
    await expect(openFilesDialog({ name: "Video", extensions: ["mp4"] })).rejects.toBe(BRIDGE_MISSING_TEXT);
  });

  it("treats one chosen path as a list of one, and a cancel as none", async () => {
    const bridge = installFakeBridge();
    const answers: Array<string | string[] | null> = ["/v/a.mp4", ["/v/a.mp4", "/v/b.mov"], null];
    const seen: unknown[] = [];
    bridge.openDialog = async (options) => {
      seen.push(options);
      return answers.shift() ?? null;
    };
    const filter = { name: "Video", extensions: ["mp4", "mov"] };
    expect(await openFilesDialog(filter)).toEqual(["/v/a.mp4"]);
    expect(await openFilesDialog(filter)).toEqual(["/v/a.mp4", "/v/b.mov"]);
    expect(await openFilesDialog(filter)).toEqual([]);
    expect(seen[0]).toEqual({ multiple: true, filters: [filter] });
  });
});

describe("errorText", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    ["an error object", new Error("disk full"), "disk full"],
    ["a text", "Couldn't run ffmpeg", "Couldn't run ffmpeg"],
    ["an empty text", "", ""],
    ["a plain object", { code: 5 }, '{"code":5}'],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["undefined", undefined, "fallback"],
    ["a function", () => 1, "fallback"],
    ["a symbol", Symbol("s"), "fallback"],
    ["a big integer", 10n, "fallback"],
    ["a circular object", circular, "fallback"],
  ])("gives the text for %s", (_label, value, expected) => {
    expect(errorText(value, "fallback")).toBe(expected);
  });

  it("falls back to the general text by default", () => {
    expect(errorText(undefined)).toBe("Something went wrong.");
  });
});

describe("trimWhiteSpace", () => {
  it.each([
    ["  key  ", "key"],
    ["\u00a0\u2003key\u3000\u0085", "key"],
    ["\ufeffkey", "\ufeffkey"],
    ["a b", "a b"],
    ["   ", ""],
  ])("trims %j to %j", (text, expected) => {
    expect(trimWhiteSpace(text)).toBe(expected);
  });
});
