import {
  HISTORY_LIMIT,
  USAGE_LOG_LIMIT,
  newRecordId,
  type AnalysisSettings,
  type ClipRecord,
  type HistoryBatch,
  type KeywordVocabulary,
  type UsageEntry,
} from "./records";
import {
  arrayFromText,
  historyFromText,
  isWholeQueueText,
  queueFromText,
  settingsFromText,
  usageLogFromText,
  vocabularyFromText,
} from "./repair";

export const STORAGE_KEYS = {
  onboardingComplete: "clipvane:onboarding-complete",
  settings: "clipvane:analysis-settings",
  vocabulary: "clipvane:vocabulary",
  queue: "clipvane:queue",
  usageLog: "clipvane:usage-log",
  history: "clipvane:batch-history",
} as const;

// Nothing here throws: a failed read gives the default, a failed write is dropped.

function storage(): Storage {
  return window.localStorage;
}

function readText(key: string): string | null {
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

function removeKey(key: string): void {
  try {
    storage().removeItem(key);
  } catch {
    // Nothing to do: the old value stays until the key is next written.
  }
}

function isQuotaError(error: unknown): boolean {
  if (!(error instanceof DOMException)) return false;
  return (
    error.name === "QuotaExceededError" ||
    error.name === "NS_ERROR_DOM_QUOTA_REACHED" ||
    error.code === 22 ||
    error.code === 1014
  );
}

function trySetItem(key: string, text: string): "stored" | "full" | "failed" {
  try {
    storage().setItem(key, text);
    return "stored";
  } catch (error) {
    return isQuotaError(error) ? "full" : "failed";
  }
}

function jsonText(value: unknown): string | null {
  try {
    return JSON.stringify(value);
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  const text = jsonText(value);
  if (text !== null) storeText(key, text);
}

/**
 * Stores the longest leading part of `items`, from one item to all but the last, that fits; when not even one
 * item fits the key is left as it was. A write that does not fit leaves the stored value untouched, so the last
 * one that fitted is what stays. Tells whether any part was stored.
 */
function storeLongestFittingPart(key: string, items: readonly unknown[]): boolean {
  const fits = (count: number) => {
    const text = jsonText(items.slice(0, count));
    return text !== null && trySetItem(key, text) === "stored";
  };
  // Usually only the last few items need to go, so look down from the top in growing steps first.
  let fitting = 0;
  let tooMany = items.length;
  for (let drop = 1; fitting === 0 && tooMany > 1; drop *= 2) {
    const count = Math.max(items.length - drop, 1);
    if (fits(count)) fitting = count;
    else tooMany = count;
  }
  if (fitting === 0) return false;
  let low = fitting + 1;
  let high = tooMany - 1;
  while (low <= high) {
    const count = Math.floor((low + high) / 2);
    if (fits(count)) low = count + 1;
    else high = count - 1;
  }
  return true;
}

const UNREADABLE_QUEUE_PREFIX = `${STORAGE_KEYS.queue}-unreadable-`;

/** Where a stored queue text that could not be read whole is kept once the queue key has been written again. */
export function unreadableQueueKey(now: Date): string {
  return `${UNREADABLE_QUEUE_PREFIX}${now.toISOString()}`;
}

/** The stored copies of unreadable queue text as key and text; one at most, unless an older page left more. */
function storedQueueCopies(): [string, string][] {
  try {
    const keys: string[] = [];
    for (let index = 0; index < storage().length; index += 1) {
      const key = storage().key(index);
      if (key !== null && key.startsWith(UNREADABLE_QUEUE_PREFIX)) keys.push(key);
    }
    return keys.flatMap((key) => {
      const text = readText(key);
      return text === null ? [] : [[key, text] as [string, string]];
    });
  } catch {
    return [];
  }
}

/**
 * A copy of unreadable queue text is the least valuable thing stored, so on a full storage it goes before
 * anything else: `key` is written without it, and only when that is not enough does `makeMoreRoom` run. When
 * neither lets the text in, the copies are put back as they were.
 */
function storeGivingUpCopiesFirst(key: string, text: string, makeMoreRoom: () => boolean): boolean {
  const copies = storedQueueCopies();
  for (const [copyKey] of copies) removeKey(copyKey);
  if (copies.length > 0 && trySetItem(key, text) === "stored") return true;
  if (makeMoreRoom()) return true;
  for (const [copyKey, copyText] of copies) trySetItem(copyKey, copyText);
  return false;
}

/**
 * The queue holds the user's unsaved work, so on a full storage it may take the room of the oldest history
 * batches, but only as many as it needs, and only when that lets it in: otherwise the history is put back as it
 * was and the write is dropped.
 */
function storeQueueGivingUpHistory(text: string): boolean {
  const historyText = readText(STORAGE_KEYS.history);
  const batches = arrayFromText(historyText);
  if (historyText === null || batches === null || batches.length === 0) return false;
  removeKey(STORAGE_KEYS.history);
  if (trySetItem(STORAGE_KEYS.queue, text) !== "stored") {
    trySetItem(STORAGE_KEYS.history, historyText);
    return false;
  }
  storeLongestFittingPart(STORAGE_KEYS.history, batches);
  return true;
}

/**
 * Every write of the page: on a full storage the copies of unreadable queue text give way first, then
 * `makeMoreRoom` may free room of its own; a write that still does not fit is dropped.
 */
function storeText(key: string, text: string, makeMoreRoom: () => boolean = () => false): boolean {
  const outcome = trySetItem(key, text);
  if (outcome !== "full") return outcome === "stored";
  return storeGivingUpCopiesFirst(key, text, makeMoreRoom);
}

/**
 * Stored queue text that the load could not read whole is copied to a key of its own once the queue key holds
 * the new text, so it can still be recovered by hand. The loaded queue already holds its complete records, so
 * the copy is kept only when it fits beside everything else, and it replaces any earlier copy.
 */
function writeQueueText(text: string, now: Date): void {
  const previous = readText(STORAGE_KEYS.queue);
  if (previous === text) return;
  const stored = storeText(STORAGE_KEYS.queue, text, () => storeQueueGivingUpHistory(text));
  if (!stored || previous === null || isWholeQueueText(previous)) return;
  for (const [copyKey] of storedQueueCopies()) removeKey(copyKey);
  trySetItem(unreadableQueueKey(now), previous);
}

export function isOnboardingComplete(): boolean {
  try {
    return storage().getItem(STORAGE_KEYS.onboardingComplete) === "true";
  } catch {
    // Unreadable storage would otherwise show the onboarding at every start.
    return true;
  }
}

export function markOnboardingComplete(): void {
  storeText(STORAGE_KEYS.onboardingComplete, "true");
}

export function loadSettings(): AnalysisSettings {
  return settingsFromText(readText(STORAGE_KEYS.settings));
}

export function saveSettings(settings: AnalysisSettings): void {
  writeJson(STORAGE_KEYS.settings, settings);
}

export function loadVocabulary(): KeywordVocabulary {
  return vocabularyFromText(readText(STORAGE_KEYS.vocabulary));
}

export function saveVocabulary(vocabulary: KeywordVocabulary): void {
  writeJson(STORAGE_KEYS.vocabulary, vocabulary);
}

export function loadQueue(): ClipRecord[] {
  return queueFromText(readText(STORAGE_KEYS.queue));
}

export function saveQueue(files: readonly ClipRecord[], now: Date = new Date()): void {
  const text = jsonText(files);
  if (text !== null) writeQueueText(text, now);
}

export function loadUsageLog(): UsageEntry[] {
  return usageLogFromText(readText(STORAGE_KEYS.usageLog));
}

export function appendUsageEntry(entry: UsageEntry): void {
  const entries = loadUsageLog();
  entries.push(entry);
  writeJson(STORAGE_KEYS.usageLog, entries.slice(-USAGE_LOG_LIMIT));
}

export function clearUsageLog(): void {
  removeKey(STORAGE_KEYS.usageLog);
}

export function loadHistory(): HistoryBatch[] {
  return historyFromText(readText(STORAGE_KEYS.history));
}

/**
 * History is a list of the most recent runs, so on a full storage the new batch pushes out the oldest ones, as
 * few as it needs, once any copy of unreadable queue text has gone; when it does not fit even alone, the stored
 * history stays as it was.
 */
export function addHistoryBatch(files: readonly ClipRecord[], now: Date = new Date()): void {
  if (files.length === 0) return;
  const batch: HistoryBatch = { id: newRecordId(now.getTime()), savedAt: now.toISOString(), files: [...files] };
  const batches = [batch, ...loadHistory()].slice(0, HISTORY_LIMIT);
  const text = jsonText(batches);
  if (text === null) return;
  storeText(STORAGE_KEYS.history, text, () => storeLongestFittingPart(STORAGE_KEYS.history, batches));
}

export function deleteHistoryBatch(id: string): void {
  const batches = loadHistory().filter((batch) => batch.id !== id);
  writeJson(STORAGE_KEYS.history, batches);
}

export function clearHistory(): void {
  removeKey(STORAGE_KEYS.history);
}
