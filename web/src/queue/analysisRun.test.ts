import { afterEach, describe, expect, it } from "vitest";
import type { FilesSetter } from "../ui/filesState";
import {
  DEFAULT_SETTINGS,
  DEFAULT_VOCABULARY,
  loadHistory,
  loadQueue,
  loadUsageLog,
  saveQueue,
  type AnalysisSettings,
  type ClipRecord,
} from "../storage";
import { deferred, installFakeBridge, type CommandHandler } from "../testing/fakeBridge";
import { FAILURE_TEXT_LIMIT, analyzeClip, clipFailureText, readClipPlace, runAnalysis } from "./analysisRun";
import { isRunInProgress, setRunInProgress } from "./runState";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: 60, resolution: "1920x1080", status: "queued", ...extra };
}

/** The root's queue: a list that every write changes through the updater. */
function liveQueue(initial: ClipRecord[]) {
  const queue = { files: initial, writes: [] as ClipRecord[][] };
  const setFiles: FilesSetter = (next) => {
    queue.files = typeof next === "function" ? next(queue.files) : next;
    queue.writes.push(queue.files);
  };
  return { queue, setFiles };
}

const BOTH_KEYS = { claude: true, openai: true };
const FRAMES = ["/tmp/quorvella-frames-1/frame_001.jpg", "/tmp/quorvella-frames-1/frame_002.jpg"];
const ANSWER = { title: "Harbour at dusk", description: "Boats.", keywords: ["harbour", "dusk"], locationGuess: "Norway" };

function happyHost(extra: Record<string, CommandHandler> = {}) {
  return installFakeBridge({
    extract_frames: () => FRAMES,
    read_gps: () => ({ lat: 59.9, lon: 10.7 }),
    reverse_geocode: () => "Oslo, Norway",
    analyze_frames: () => ANSWER,
    cleanup_frames: () => null,
    ...extra,
  });
}

async function run(files: ClipRecord[], settings: AnalysisSettings = DEFAULT_SETTINGS, apiKeys = BOTH_KEYS) {
  const { queue, setFiles } = liveQueue(files);
  await runAnalysis({ queue: files, settings, apiKeys, vocabulary: DEFAULT_VOCABULARY, setFiles });
  return queue;
}

async function flush() {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}

afterEach(() => setRunInProgress(false));

describe("one clip's analysis", () => {
  it("samples frames and reads the place side by side, then analyses, then cleans up", async () => {
    const bridge = happyHost();
    const vocabulary = { preferredKeywords: ["fjord"], styleNotes: "plain" };
    const settings = { provider: "gpt-6-sol", targetKeywordCount: 12, frameSampleSeconds: 3 };
    const result = await analyzeClip(clip("a"), settings, BOTH_KEYS, vocabulary);
    expect(result).toEqual({
      title: "Harbour at dusk",
      description: "Boats.",
      keywords: ["harbour", "dusk"],
      location: "Oslo, Norway",
      frameCount: 2,
    });
    expect(bridge.calls).toEqual([
      { name: "extract_frames", args: { path: "/v/a.mp4", sampleSeconds: 3 } },
      { name: "read_gps", args: { path: "/v/a.mp4" } },
      { name: "reverse_geocode", args: { lat: 59.9, lon: 10.7 } },
      {
        name: "analyze_frames",
        args: { framePaths: FRAMES, provider: "gpt-6-sol", targetKeywordCount: 12, preferredKeywords: ["fjord"], styleNotes: "plain" },
      },
      { name: "cleanup_frames", args: { paths: FRAMES } },
    ]);
  });

  it("starts the GPS step before frame sampling answers, and analyses only once both are done", async () => {
    const frames = deferred<string[]>();
    const place = deferred<string | null>();
    const bridge = happyHost({ extract_frames: () => frames.promise, reverse_geocode: () => place.promise });
    const outcome = analyzeClip(clip("a"), DEFAULT_SETTINGS, BOTH_KEYS, DEFAULT_VOCABULARY);
    await flush();
    expect(bridge.calls.map((c) => c.name)).toEqual(["extract_frames", "read_gps", "reverse_geocode"]);
    frames.resolve(FRAMES);
    await flush();
    expect(bridge.callsOf("analyze_frames")).toEqual([]);
    place.resolve(null);
    await expect(outcome).resolves.toMatchObject({ location: "Norway" });
  });

  it("fails at once with the sampling message, without waiting for GPS or cleaning up", async () => {
    const gps = deferred<unknown>();
    const bridge = happyHost({
      extract_frames: () => {
        throw "ffmpeg failed: Invalid data found when processing input";
      },
      read_gps: () => gps.promise,
    });
    await expect(analyzeClip(clip("a"), DEFAULT_SETTINGS, BOTH_KEYS, DEFAULT_VOCABULARY)).rejects.toBe(
      "ffmpeg failed: Invalid data found when processing input",
    );
    expect(bridge.callsOf("analyze_frames")).toEqual([]);
    expect(bridge.callsOf("cleanup_frames")).toEqual([]);
  });

  it("cleans the frames up before an analysis failure takes effect", async () => {
    const cleanup = deferred<null>();
    happyHost({
      analyze_frames: () => {
        throw "Claude API returned 529 <unknown status code>";
      },
      cleanup_frames: () => cleanup.promise,
    });
    let settled = false;
    const outcome = analyzeClip(clip("a"), DEFAULT_SETTINGS, BOTH_KEYS, DEFAULT_VOCABULARY).finally(() => {
      settled = true;
    });
    outcome.catch(() => {});
    await flush();
    expect(settled).toBe(false);
    cleanup.resolve(null);
    await expect(outcome).rejects.toBe("Claude API returned 529 <unknown status code>");
  });

  it("ignores a failed clean-up", async () => {
    happyHost({
      cleanup_frames: () => {
        throw "Not an extracted frame";
      },
    });
    await expect(analyzeClip(clip("a"), DEFAULT_SETTINGS, BOTH_KEYS, DEFAULT_VOCABULARY)).resolves.toMatchObject({
      title: "Harbour at dusk",
    });
  });

  it.each([
    ["GPS fails", { read_gps: () => { throw "exiftool: File not found"; } }, "Norway"],
    ["no position", { read_gps: () => null }, "Norway"],
    ["geocoding fails", { reverse_geocode: () => { throw "Nominatim returned 503 Service Unavailable"; } }, "Norway"],
    ["no place, no guess", { read_gps: () => null, analyze_frames: () => ({ ...ANSWER, locationGuess: null }) }, null],
    ["a place and a guess", {}, "Oslo, Norway"],
  ] as Array<[string, Record<string, CommandHandler>, string | null]>)("%s: location %s", async (_label, host, location) => {
    const bridge = happyHost(host);
    const result = await analyzeClip(clip("a"), DEFAULT_SETTINGS, BOTH_KEYS, DEFAULT_VOCABULARY);
    expect(result.location).toBe(location);
    if (host.read_gps) expect(bridge.callsOf("reverse_geocode")).toEqual([]);
  });

  it("the GPS step never fails, also outside the shell", async () => {
    await expect(readClipPlace("/v/a.mp4")).resolves.toBeNull();
  });

  it.each([
    ["claude-opus", { openai: true }, "No Claude API key set — add one under API keys in the sidebar."],
    ["gpt-6-luna", { claude: true, openai: false }, "No OpenAI API key set — add one under API keys in the sidebar."],
    ["gpt-4o", {}, "No OpenAI API key set — add one under API keys in the sidebar."],
    ["mystery-model", { openai: true }, "No Claude API key set — add one under API keys in the sidebar."],
  ])("%s with keys %j fails before any command", async (provider, keys, message) => {
    const bridge = happyHost();
    await expect(
      analyzeClip(clip("a"), { ...DEFAULT_SETTINGS, provider }, keys, DEFAULT_VOCABULARY),
    ).rejects.toBe(message);
    expect(bridge.calls).toEqual([]);
  });
});

describe("the run", () => {
  it("writes each clip's statuses and result, a usage entry per clip and the batch", async () => {
    happyHost({
      extract_frames: ({ path }) => {
        if (path === "/v/b.mp4") throw "Not a readable video file: /v/b.mp4";
        return Array.from({ length: 12 }, (_, i) => `/tmp/quorvella-frames-1/frame_${String(i + 1).padStart(3, "0")}.jpg`);
      },
    });
    const queue = await run([clip("a"), clip("b", { location: "old" })]);
    expect(queue.files).toEqual([
      clip("a", { status: "done", title: ANSWER.title, description: ANSWER.description, keywords: ANSWER.keywords, location: "Oslo, Norway" }),
      clip("b", { status: "error", errorMessage: "Not a readable video file: /v/b.mp4", location: "old" }),
    ]);
    // The clip being worked on is written as analyzing before its outcome.
    expect(queue.writes.map((files) => files.map((c) => c.status))).toEqual([
      ["analyzing", "queued"],
      ["done", "queued"],
      ["done", "analyzing"],
      ["done", "error"],
    ]);
    const usage = loadUsageLog();
    expect(usage).toEqual([
      { timestamp: expect.any(String), filename: "a.mp4", provider: "claude-haiku", frameCount: 12, estimatedCost: expect.closeTo(0.0025118, 12), status: "done" },
      { timestamp: expect.any(String), filename: "b.mp4", provider: "claude-haiku", frameCount: 0, estimatedCost: 0, status: "error" },
    ]);
    expect(usage[0].timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const history = loadHistory();
    expect(history).toHaveLength(1);
    expect(history[0].files).toEqual(queue.files);
    expect(isRunInProgress()).toBe(false);
  });

  it("fails every clip with the missing-key message when no key flags are known, calling nothing", async () => {
    const bridge = happyHost();
    const queue = await run([clip("a"), clip("b")], { ...DEFAULT_SETTINGS, provider: "gpt-4o" }, {} as typeof BOTH_KEYS);
    expect(queue.files.map((c) => c.errorMessage)).toEqual([
      "No OpenAI API key set — add one under API keys in the sidebar.",
      "No OpenAI API key set — add one under API keys in the sidebar.",
    ]);
    expect(bridge.calls).toEqual([]);
    expect(loadUsageLog().map((e) => [e.status, e.frameCount, e.estimatedCost, e.provider])).toEqual([
      ["error", 0, 0, "gpt-4o"],
      ["error", 0, 0, "gpt-4o"],
    ]);
    expect(loadHistory()).toEqual([]);
  });

  it("skips done clips, processes failed and stale ones, and saves a batch even when nothing ran", async () => {
    const bridge = happyHost();
    const done = clip("d", { status: "done", title: "Kept" });
    let queue = await run([done]);
    expect(bridge.calls).toEqual([]);
    expect(queue.files).toEqual([done]);
    expect(loadHistory()).toHaveLength(1);
    expect(loadUsageLog()).toEqual([]);

    queue = await run([done, clip("e", { status: "error", errorMessage: "earlier" }), clip("s", { status: "analyzing" })]);
    expect(bridge.callsOf("extract_frames").map((a) => a.path)).toEqual(["/v/e.mp4", "/v/s.mp4"]);
    // A later success keeps the earlier failure's text.
    expect(queue.files.map((c) => [c.status, c.errorMessage])).toEqual([
      ["done", undefined],
      ["done", "earlier"],
      ["done", undefined],
    ]);
    expect(loadHistory()).toHaveLength(2);
  });

  it("keeps the queue stored when a clip fails with a huge message", async () => {
    let analyses = 0;
    happyHost({
      analyze_frames: () => {
        analyses += 1;
        // More than the whole storage holds (about five million characters).
        if (analyses === 1) throw "E".repeat(6 * 1024 * 1024);
        return ANSWER;
      },
    });
    const files = [clip("a"), clip("b"), clip("c")];
    const { queue, setFiles } = liveQueue(files);
    // Stored after every change, as the page's root does.
    const storingSetFiles: FilesSetter = (next) => {
      setFiles(next);
      saveQueue(queue.files);
    };
    await runAnalysis({ queue: files, settings: DEFAULT_SETTINGS, apiKeys: BOTH_KEYS, vocabulary: DEFAULT_VOCABULARY, setFiles: storingSetFiles });
    const stored = loadQueue();
    expect(stored.map((c) => c.status)).toEqual(["error", "done", "done"]);
    expect(stored[0].errorMessage).toBe(queue.files[0].errorMessage);
    expect(stored[0].errorMessage).toMatch(/^E{2000}… \[message cut: the first 2,000 of 6,291,456 characters\]$/);
  });

  it.each([
    ["a text at the limit stays whole", "x".repeat(FAILURE_TEXT_LIMIT), "x".repeat(FAILURE_TEXT_LIMIT)],
    ["one more character is cut with a note", "x".repeat(FAILURE_TEXT_LIMIT + 1), `${"x".repeat(FAILURE_TEXT_LIMIT)}… [message cut: the first 2,000 of 2,001 characters]`],
    ["a two-unit character at the cut is kept whole or not at all", `${"x".repeat(FAILURE_TEXT_LIMIT - 1)}😀y`, `${"x".repeat(FAILURE_TEXT_LIMIT - 1)}… [message cut: the first 1,999 of 2,002 characters]`],
  ])("a clip's failure text: %s", (_name, failure, expected) => {
    expect(clipFailureText(failure)).toBe(expected);
  });

  it("waits for key flags still on their way before reading them", async () => {
    const bridge = happyHost();
    const flags = deferred<typeof BOTH_KEYS>();
    const { queue, setFiles } = liveQueue([clip("a")]);
    const running = runAnalysis({ queue: queue.files, settings: DEFAULT_SETTINGS, apiKeys: flags.promise, vocabulary: DEFAULT_VOCABULARY, setFiles });
    await flush();
    expect(isRunInProgress()).toBe(true);
    expect(queue.writes).toEqual([]);
    flags.resolve({ claude: true, openai: false });
    await running;
    expect(queue.files[0].status).toBe("done");
    expect(bridge.callsOf("analyze_frames")).toHaveLength(1);
  });

  it("turns a failure without a text into the fallback message", async () => {
    happyHost({
      analyze_frames: () => {
        throw undefined;
      },
    });
    const queue = await run([clip("a")]);
    expect(queue.files[0].errorMessage).toBe("Analysis failed.");
  });

  it("keeps what others write meanwhile in the queue but not in the batch, and costs the resolution as it started", async () => {
    const frames = deferred<string[]>();
    happyHost({ extract_frames: () => frames.promise });
    const first = clip("a", { resolution: null, durationSec: null });
    const second = clip("b", { status: "done", title: "T", reviewed: false });
    const { queue, setFiles } = liveQueue([first, second]);
    const running = runAnalysis({ queue: queue.files, settings: DEFAULT_SETTINGS, apiKeys: BOTH_KEYS, vocabulary: DEFAULT_VOCABULARY, setFiles });
    expect(isRunInProgress()).toBe(true);

    // A probe answer, an approval in Review and a dropped clip, while the first clip is sampled.
    setFiles((files) => files.map((c) => (c.id === "a" ? { ...c, resolution: "3840x2160", durationSec: 60 } : c)));
    setFiles((files) => files.map((c) => (c.id === "b" ? { ...c, reviewed: true } : c)));
    setFiles((files) => [...files, clip("late")]);
    // Another start while this run is going does nothing.
    await runAnalysis({ queue: queue.files, settings: DEFAULT_SETTINGS, apiKeys: BOTH_KEYS, vocabulary: DEFAULT_VOCABULARY, setFiles });

    frames.resolve(Array.from({ length: 12 }, (_, i) => `/tmp/f/frame_${i}.jpg`));
    await running;

    expect(queue.files.map((c) => [c.id, c.status, c.resolution, c.reviewed])).toEqual([
      ["a", "done", "3840x2160", undefined],
      ["b", "done", "1920x1080", true],
      ["late", "queued", "1920x1080", undefined],
    ]);
    const batch = loadHistory()[0].files;
    expect(batch.map((c) => [c.id, c.status, c.resolution, c.reviewed])).toEqual([
      ["a", "done", null, undefined],
      ["b", "done", "1920x1080", false],
    ]);
    // Unknown at the start, so costed as 1920x1080.
    expect(loadUsageLog()[0].estimatedCost).toBeCloseTo(0.0025118, 12);
  });

  it("writes nothing for a clip removed from the queue during the run", async () => {
    const frames = deferred<string[]>();
    happyHost({ extract_frames: () => frames.promise });
    const { queue, setFiles } = liveQueue([clip("a")]);
    const running = runAnalysis({ queue: queue.files, settings: DEFAULT_SETTINGS, apiKeys: BOTH_KEYS, vocabulary: DEFAULT_VOCABULARY, setFiles });
    setFiles([]);
    frames.resolve(FRAMES);
    await running;
    expect(queue.files).toEqual([]);
    expect(loadHistory()[0].files.map((c) => c.status)).toEqual(["done"]);
  });

  it("does nothing for an empty queue", async () => {
    const bridge = happyHost();
    await run([]);
    expect(bridge.calls).toEqual([]);
    expect(loadHistory()).toEqual([]);
  });
});
