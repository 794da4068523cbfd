import { describe, expect, it, vi } from "vitest";
import type { ClipRecord, HistoryBatch } from "./records";
import { DEFAULT_SETTINGS, HISTORY_LIMIT, USAGE_LOG_LIMIT, newRecordId } from "./records";
import {
  STORAGE_KEYS,
  addHistoryBatch,
  appendUsageEntry,
  clearHistory,
  clearUsageLog,
  deleteHistoryBatch,
  isOnboardingComplete,
  loadHistory,
  loadQueue,
  loadSettings,
  loadUsageLog,
  loadVocabulary,
  markOnboardingComplete,
  saveQueue,
  saveSettings,
  saveVocabulary,
  unreadableQueueKey,
} from "./storage";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: null, resolution: null, status: "queued", ...extra };
}

function usage(filename: string) {
  return { timestamp: "2025-01-02T03:04:05.678Z", filename, provider: "claude-haiku", frameCount: 3, estimatedCost: 0.01, status: "done" as const };
}

function stored(key: string, text: string | null) {
  if (text === null) localStorage.removeItem(key);
  else localStorage.setItem(key, text);
}

describe("loading each key", () => {
  it.each([
    [null, false],
    ["", false],
    ["true", true],
    ["TRUE", false],
    ['"true"', false],
    ["1", false],
  ])("onboarding flag %j reads as %s", (text, expected) => {
    stored(STORAGE_KEYS.onboardingComplete, text);
    expect(isOnboardingComplete()).toBe(expected);
  });

  it.each([
    [null, DEFAULT_SETTINGS],
    ["", DEFAULT_SETTINGS],
    ["null", DEFAULT_SETTINGS],
    ["{", DEFAULT_SETTINGS],
    ["[1,2]", DEFAULT_SETTINGS],
    ['{"provider":"gpt-4o"}', { provider: "gpt-4o", targetKeywordCount: 20, frameSampleSeconds: 5 }],
    ['{"provider":null,"targetKeywordCount":100,"frameSampleSeconds":2}', { provider: "claude-haiku", targetKeywordCount: 100, frameSampleSeconds: 2 }],
    ['{"provider":"some-model","targetKeywordCount":"many"}', { provider: "some-model", targetKeywordCount: "many", frameSampleSeconds: 5 }],
  ])("settings %j load as %j", (text, expected) => {
    stored(STORAGE_KEYS.settings, text);
    expect(loadSettings()).toEqual(expected);
  });

  it.each([
    [null, { preferredKeywords: [], styleNotes: "" }],
    ["", { preferredKeywords: [], styleNotes: "" }],
    ["null", { preferredKeywords: [], styleNotes: "" }],
    ["{", { preferredKeywords: [], styleNotes: "" }],
    ['{"preferredKeywords":[3,"dusk",null,"dusk"],"styleNotes":"calm"}', { preferredKeywords: ["dusk", "dusk"], styleNotes: "calm" }],
    ['{"preferredKeywords":"dusk","styleNotes":7}', { preferredKeywords: [], styleNotes: "" }],
  ])("vocabulary %j loads as %j", (text, expected) => {
    stored(STORAGE_KEYS.vocabulary, text);
    expect(loadVocabulary()).toEqual(expected);
  });

  it.each([
    [null, []],
    ["", []],
    ["null", []],
    ["{", []],
    ['{"id":"a"}', []],
    [JSON.stringify([clip("a", { status: "analyzing" }), clip("b", { status: "done", title: "T", keywords: ["k"], reviewed: true })]),
      [clip("a"), clip("b", { status: "done", title: "T", keywords: ["k"], reviewed: true })]],
  ])("queue %j loads as %j", (text, expected) => {
    stored(STORAGE_KEYS.queue, text);
    expect(loadQueue()).toEqual(expected);
  });

  it("keeps the good clips of a queue with malformed elements", () => {
    stored(
      STORAGE_KEYS.queue,
      JSON.stringify([
        null,
        clip("a"),
        { filename: "no-id.mp4", path: "/v/no-id.mp4", status: "queued" },
        { id: 7, path: "/v/x.mp4" },
        "text",
        { id: "b", path: "C:\\clips\\b.mov", status: "done", keywords: "sea", durationSec: "long", title: 5 },
        { id: "c", path: "/v/c.mp4", status: "lost", keywords: ["sea", 3, "sky"], resolution: 1080 },
      ]),
    );
    expect(loadQueue()).toEqual([
      clip("a"),
      { id: "b", filename: "b.mov", path: "C:\\clips\\b.mov", durationSec: null, resolution: null, status: "done", keywords: [] },
      { id: "c", filename: "c.mp4", path: "/v/c.mp4", durationSec: null, resolution: null, status: "queued", keywords: ["sea", "sky"] },
    ]);
  });

  it.each([null, "", "{", "null", '{"a":1}'])("usage log %j loads as an empty list", (text) => {
    stored(STORAGE_KEYS.usageLog, text);
    expect(loadUsageLog()).toEqual([]);
  });

  it("repairs or drops malformed usage entries one by one", () => {
    stored(
      STORAGE_KEYS.usageLog,
      JSON.stringify([usage("a.mp4"), null, { filename: "no-time" }, { ...usage("b.mp4"), estimatedCost: "0.5", frameCount: null }, usage("c.mp4")]),
    );
    expect(loadUsageLog()).toEqual([usage("a.mp4"), { ...usage("b.mp4"), estimatedCost: 0, frameCount: 0 }, usage("c.mp4")]);
  });

  it("repairs or drops malformed history batches one by one", () => {
    const good: HistoryBatch = { id: "1-a", savedAt: "2025-01-01T00:00:00.000Z", files: [clip("x", { status: "done" })] };
    stored(
      STORAGE_KEYS.history,
      JSON.stringify([good, null, { savedAt: "2025" }, { id: "2-b", savedAt: "2025", files: [null, clip("y")] }, { id: "3-c", files: "none" }]),
    );
    expect(loadHistory()).toEqual([
      good,
      { id: "2-b", savedAt: "2025", files: [clip("y")] },
      { id: "3-c", savedAt: "", files: [] },
    ]);
  });
});

describe("storage that throws", () => {
  it("gives every default on reading, and counts the onboarding as done", () => {
    stored(STORAGE_KEYS.queue, JSON.stringify([clip("a")]));
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(isOnboardingComplete()).toBe(true);
    expect(loadSettings()).toEqual(DEFAULT_SETTINGS);
    expect(loadVocabulary()).toEqual({ preferredKeywords: [], styleNotes: "" });
    expect(loadQueue()).toEqual([]);
    expect(loadUsageLog()).toEqual([]);
    expect(loadHistory()).toEqual([]);
  });

  it("drops writes without throwing", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    vi.spyOn(Storage.prototype, "removeItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(() => {
      markOnboardingComplete();
      saveSettings(DEFAULT_SETTINGS);
      saveQueue([clip("a")]);
      appendUsageEntry(usage("a.mp4"));
      addHistoryBatch([clip("a")]);
      deleteHistoryBatch("x");
      clearUsageLog();
      clearHistory();
    }).not.toThrow();
  });
});

describe("writes", () => {
  it("stores compact JSON with unset fields left out and null sizes kept", () => {
    saveQueue([clip("a")]);
    expect(localStorage.getItem(STORAGE_KEYS.queue)).toBe(
      '[{"id":"a","filename":"a.mp4","path":"/v/a.mp4","durationSec":null,"resolution":null,"status":"queued"}]',
    );
  });

  it("keeps the last 1000 usage entries", () => {
    stored(STORAGE_KEYS.usageLog, JSON.stringify(Array.from({ length: USAGE_LOG_LIMIT }, (_, i) => usage(`${i}.mp4`))));
    appendUsageEntry(usage("new.mp4"));
    const log = loadUsageLog();
    expect(log).toHaveLength(USAGE_LOG_LIMIT);
    expect(log[0].filename).toBe("1.mp4");
    expect(log[USAGE_LOG_LIMIT - 1].filename).toBe("new.mp4");
  });

  it("puts a new batch first and keeps the newest 50", () => {
    for (let i = 0; i < HISTORY_LIMIT; i++) addHistoryBatch([clip(`c${i}`)]);
    addHistoryBatch([clip("newest")], new Date("2025-03-04T05:06:07.089Z"));
    const batches = loadHistory();
    expect(batches).toHaveLength(HISTORY_LIMIT);
    expect(batches[0].files).toEqual([clip("newest")]);
    expect(batches[0].savedAt).toBe("2025-03-04T05:06:07.089Z");
    expect(batches[0].id).toMatch(/^1741064767089-[0-9a-z]{0,6}$/);
    expect(batches[HISTORY_LIMIT - 1].files).toEqual([clip("c1")]);
  });

  it("stores nothing for an empty batch", () => {
    addHistoryBatch([]);
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBeNull();
  });

  it("deletes a batch from the stored list and clears keys", () => {
    stored(STORAGE_KEYS.history, JSON.stringify([{ id: "1", savedAt: "", files: [] }, { id: "2", savedAt: "", files: [] }, { id: "1", savedAt: "", files: [] }]));
    deleteHistoryBatch("1");
    expect(loadHistory().map((b) => b.id)).toEqual(["2"]);
    clearHistory();
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBeNull();
    appendUsageEntry(usage("a.mp4"));
    clearUsageLog();
    expect(localStorage.getItem(STORAGE_KEYS.usageLog)).toBeNull();
  });

  it("replaces an unreadable usage log by one holding the new entry", () => {
    stored(STORAGE_KEYS.usageLog, "{broken");
    appendUsageEntry(usage("a.mp4"));
    expect(loadUsageLog()).toEqual([usage("a.mp4")]);
  });
});

// The storage holds about five million characters per origin.
const bigText = "x".repeat(400_000);

/** A history of `count` batches of about 400,000 characters each. */
function fillHistory(count: number) {
  const batches: HistoryBatch[] = Array.from({ length: count }, (_, i) => ({
    id: `b${i}`,
    savedAt: "2025-01-01T00:00:00.000Z",
    files: [clip(`h${i}`, { status: "done", description: bigText })],
  }));
  stored(STORAGE_KEYS.history, JSON.stringify(batches));
}

/** One key that takes every code unit the storage has left. */
function fillRemainingSpace() {
  const fillerKey = "filler";
  let used = 0;
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i) ?? "";
    used += key.length + (localStorage.getItem(key) ?? "").length;
  }
  stored(fillerKey, "f".repeat(5_000_000 - used - fillerKey.length));
}

/** The writes that neither the queue nor the History rule covers, with the key each one writes. */
const SMALL_WRITES: [string, string, () => void][] = [
  ["a usage entry", STORAGE_KEYS.usageLog, () => appendUsageEntry(usage("a.mp4"))],
  ["the settings", STORAGE_KEYS.settings, () => saveSettings(DEFAULT_SETTINGS)],
  ["the vocabulary", STORAGE_KEYS.vocabulary, () => saveVocabulary({ preferredKeywords: ["dusk"], styleNotes: "" })],
  ["the onboarding flag", STORAGE_KEYS.onboardingComplete, () => markOnboardingComplete()],
];

function copyKeys(): string[] {
  return Object.keys(localStorage).filter((key) => key.startsWith(`${STORAGE_KEYS.queue}-unreadable-`));
}

describe("a full storage", () => {
  it("gives up the oldest history batches so the queue is still saved", () => {
    fillHistory(11);
    const queue = [clip("q", { status: "done", description: "y".repeat(900_000) })];
    saveQueue(queue);
    expect(loadQueue()).toEqual(queue);
    const ids = loadHistory().map((b) => b.id);
    expect(ids.length).toBeGreaterThan(0);
    expect(ids.length).toBeLessThan(11);
    expect(ids).toEqual(Array.from({ length: ids.length }, (_, i) => `b${i}`));
  });

  it("adds a new batch by giving up the oldest ones", () => {
    fillHistory(12);
    addHistoryBatch([clip("n", { description: bigText })]);
    const ids = loadHistory().map((b) => b.id);
    expect(ids[0]).not.toMatch(/^b/);
    expect(ids.slice(1)).toEqual(Array.from({ length: ids.length - 1 }, (_, i) => `b${i}`));
  });

  it("drops a write that cannot fit even with no history", () => {
    fillHistory(2);
    expect(() => saveQueue([clip("q", { description: "y".repeat(6_000_000) })])).not.toThrow();
    expect(localStorage.getItem(STORAGE_KEYS.queue)).toBeNull();
  });

  it("puts the history back as it was when even giving it all up does not let the queue in", () => {
    fillHistory(5);
    stored(STORAGE_KEYS.queue, JSON.stringify([clip("old")]));
    const historyBefore = localStorage.getItem(STORAGE_KEYS.history);
    saveQueue([clip("q", { description: "y".repeat(5_000_000) })]);
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBe(historyBefore);
    expect(loadQueue()).toEqual([clip("old")]);
  });

  it("gives up only as many history batches as the queue needs", () => {
    fillHistory(11);
    saveQueue([clip("q", { description: "y".repeat(1_250_000) })]);
    expect(loadHistory().map((b) => b.id)).toEqual(["b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"]);
  });

  it("leaves the history as it was when a new batch does not fit even alone", () => {
    fillHistory(5);
    const historyBefore = localStorage.getItem(STORAGE_KEYS.history);
    addHistoryBatch([clip("n", { description: "y".repeat(5_000_000) })]);
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBe(historyBefore);
  });

  it.each(SMALL_WRITES)("drops %s that does not fit and leaves the history as it was", (_name, key, write) => {
    fillHistory(3);
    fillRemainingSpace();
    const historyBefore = localStorage.getItem(STORAGE_KEYS.history);
    write();
    expect(localStorage.getItem(key)).toBeNull();
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBe(historyBefore);
  });
});

describe("a queue text cut short or damaged", () => {
  const a = clip("a", { status: "done", title: 'quote " and },{"id":"z"} inside', keywords: ["x", "y"] });
  const b = clip("b", { status: "analyzing" });
  const c = clip("c", { status: "error", errorMessage: "bad [frames]" });
  const whole = JSON.stringify([a, b, c]);
  const bText = JSON.stringify(b);
  const bEnd = whole.indexOf(bText) + bText.length;

  it.each([
    ["cut inside the last record", whole.slice(0, -10), [a, clip("b")]],
    ["cut right after a comma", whole.slice(0, bEnd + 1), [a, clip("b")]],
    ["cut right after a record", whole.slice(0, bEnd), [a, clip("b")]],
    ["cut inside a text that looks like a record's end", whole.slice(0, whole.indexOf("inside")), []],
    ["damaged in the middle record", whole.replace('"id":"b"', '"id":b"'), [a]],
    ["missing its closing bracket with spaces", `${whole.slice(0, -1)}  `, [a, clip("b"), c]],
    ["not opening an array", whole.slice(1), []],
  ])("keeps the records stored whole before the damage when %s", (_name, text, expected) => {
    stored(STORAGE_KEYS.queue, text);
    expect(loadQueue()).toEqual(expected);
  });

  it("keeps a copy of stored text it could not read once the queue is written again", () => {
    const cut = whole.slice(0, -10);
    stored(STORAGE_KEYS.queue, cut);
    const now = new Date("2026-02-03T04:05:06.007Z");
    saveQueue([clip("new")], now);
    expect(localStorage.getItem(unreadableQueueKey(now))).toBe(cut);
    expect(loadQueue()).toEqual([clip("new")]);
    saveQueue([clip("newer")], new Date("2026-02-03T04:05:07.000Z"));
    expect(localStorage.length).toBe(2);
  });

  it("keeps only the newest copy", () => {
    stored(unreadableQueueKey(new Date("2025-01-01T00:00:00.000Z")), "[{");
    stored(unreadableQueueKey(new Date("2025-06-01T00:00:00.000Z")), "[{\"id\"");
    const cut = whole.slice(0, -10);
    stored(STORAGE_KEYS.queue, cut);
    const now = new Date("2026-02-03T04:05:06.007Z");
    saveQueue([clip("new")], now);
    expect(copyKeys()).toEqual([unreadableQueueKey(now)]);
    expect(localStorage.getItem(unreadableQueueKey(now))).toBe(cut);
  });

  it("leaves unreadable text where it was, with no copy, when the new queue does not fit", () => {
    const cut = "[" + JSON.stringify(clip("a"));
    stored(STORAGE_KEYS.queue, cut);
    saveQueue([clip("new", { description: "y".repeat(5_000_000) })]);
    expect(localStorage.getItem(STORAGE_KEYS.queue)).toBe(cut);
    expect(localStorage.length).toBe(1);
  });

  it("keeps no copy of a queue stored whole", () => {
    stored(STORAGE_KEYS.queue, JSON.stringify([a]));
    saveQueue([clip("new")]);
    expect(localStorage.length).toBe(1);
  });
});

describe("a copy of unreadable queue text on a full storage", () => {
  it("never stops the queue from being saved", () => {
    // A History of 2.4 million characters and a 1,000-clip queue cut short at its end: the queue fits again,
    // but not beside a copy of its old text.
    fillHistory(6);
    const historyBefore = localStorage.getItem(STORAGE_KEYS.history);
    const clips = Array.from({ length: 1000 }, (_, i) => clip(`c${i}`, { status: "done", title: `Clip ${i}`, description: "d".repeat(1400) }));
    stored(STORAGE_KEYS.queue, JSON.stringify(clips).slice(0, -10));

    const loaded = loadQueue();
    expect(loaded).toHaveLength(999);
    saveQueue(loaded);
    const edited = loaded.map((record) => (record.id === "c5" ? { ...record, title: "Harbour at dusk" } : record));
    saveQueue(edited);
    const added = [...edited, clip("added")];
    saveQueue(added);

    expect(loadQueue()).toEqual(added);
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBe(historyBefore);
    expect(copyKeys()).toEqual([]);
  });

  /** History of 2.4 million characters, a queue of 300,000 and a copy of 600,000 beside them. */
  function storeQueueWithCopy() {
    fillHistory(6);
    const kept = clip("a", { description: "a".repeat(300_000) });
    const cut = JSON.stringify([kept, clip("b", { description: "b".repeat(600_000) })]).slice(0, 600_000);
    stored(STORAGE_KEYS.queue, cut);
    saveQueue(loadQueue());
    expect(copyKeys()).toHaveLength(1);
    expect(localStorage.getItem(copyKeys()[0])).toBe(cut);
    return { kept, historyBefore: localStorage.getItem(STORAGE_KEYS.history) };
  }

  it("goes before any History batch while the queue grows", () => {
    const { kept, historyBefore } = storeQueueWithCopy();
    let copyWentFirst = false;
    for (let step = 1; localStorage.getItem(STORAGE_KEYS.history) === historyBefore; step += 1) {
      expect(step).toBeLessThan(20);
      const queue = [kept, clip("grown", { description: "g".repeat(step * 200_000) })];
      saveQueue(queue);
      expect(loadQueue()).toEqual(queue);
      const copyStays = copyKeys().length > 0;
      const historyStays = localStorage.getItem(STORAGE_KEYS.history) === historyBefore;
      if (copyStays) expect(historyStays).toBe(true);
      else if (historyStays) copyWentFirst = true;
    }
    expect(copyWentFirst).toBe(true);
    expect(loadHistory().map((batch) => batch.id)).toEqual(["b0", "b1", "b2", "b3", "b4"]);
  });

  it("goes before any History batch when a new batch needs its room", () => {
    storeQueueWithCopy();
    addHistoryBatch([clip("n", { description: "n".repeat(1_800_000) })]);
    expect(copyKeys()).toEqual([]);
    expect(loadHistory().map((batch) => batch.id).slice(1)).toEqual(["b0", "b1", "b2", "b3", "b4", "b5"]);
  });

  it.each(SMALL_WRITES)("gives way to %s", (_name, key, write) => {
    storeQueueWithCopy();
    fillRemainingSpace();
    const queue = localStorage.getItem(STORAGE_KEYS.queue);
    const history = localStorage.getItem(STORAGE_KEYS.history);
    write();
    expect(localStorage.getItem(key)).not.toBeNull();
    expect(copyKeys()).toEqual([]);
    expect(localStorage.getItem(STORAGE_KEYS.queue)).toBe(queue);
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBe(history);
  });

  it("stays when a write does not fit even without it", () => {
    storeQueueWithCopy();
    fillRemainingSpace();
    const before = Object.fromEntries(Object.entries(localStorage));
    saveVocabulary({ preferredKeywords: [], styleNotes: "s".repeat(700_000) });
    expect(Object.fromEntries(Object.entries(localStorage))).toEqual(before);
  });

  it.each([
    ["a queue", () => saveQueue([clip("q", { description: "y".repeat(5_000_000) })])],
    ["a batch", () => addHistoryBatch([clip("n", { description: "n".repeat(5_000_000) })])],
  ])("stays, with History as it was, when even giving up both does not let %s in", (_name, write) => {
    storeQueueWithCopy();
    const before = Object.fromEntries(Object.entries(localStorage));
    write();
    expect(Object.fromEntries(Object.entries(localStorage))).toEqual(before);
  });
});

describe("newRecordId", () => {
  it.each([
    [1700000000000, 0.123456789, "1700000000000-4fzzzx"],
    [5, 0.5, "5-i"],
    [5, 0, "5-"],
  ])("at %d with %d gives %s", (now, random, expected) => {
    expect(newRecordId(now, random)).toBe(expected);
  });

  it("gives ids of the same millisecond apart by their random part", () => {
    const a = newRecordId(42);
    const b = newRecordId(42);
    expect(a.split("-")[0]).toBe(b.split("-")[0]);
    expect(a).toMatch(/^42-[0-9a-z]{0,6}$/);
    expect(a).not.toBe(b);
  });
});
