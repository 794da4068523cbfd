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

/** A write that does not fit is dropped; it never makes room by removing anything. */
function writeText(key: string, text: string): void {
  trySetItem(key, text);
}

function writeJson(key: string, value: unknown): void {
  const text = jsonText(value);
  if (text !== null) writeText(key, text);
}

/**
 * Stores the longest leading part of `items`, from one item to all but the last, that fits; when not even one
 * item fits the key is left as it was. A write that does not fit leaves the stored value untouched, so the last
 * one that fitted is what stays.
 */
function storeLongestFittingPart(key: string, items: readonly unknown[]): void {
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
  if (fitting === 0) return;
  let low = fitting + 1;
  let high = tooMany - 1;
  while (low <= high) {
    const count = Math.floor((low + high) / 2);
    if (fits(count)) low = count + 1;
    else high = count - 1;
  }
}

/**
 * The queue holds the user's unsaved work, so on a full storage it may take the room of the oldest history
 * batches, but only as many as it needs, and only when that lets it in: otherwise the history is put back as it
 * was and the write is dropped.
 */
function storeQueueText(text: string): boolean {
  const outcome = trySetItem(STORAGE_KEYS.queue, text);
  if (outcome !== "full") return outcome === "stored";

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
 * Stored queue text that the load could not read whole is kept under a key of its own before the queue key is
 * overwritten, so it can still be recovered by hand. The copy goes again when the write does not happen.
 */
function writeQueueText(text: string, now: Date): void {
  const previous = readText(STORAGE_KEYS.queue);
  if (previous === text) return;
  const copyKey = previous === null || isWholeQueueText(previous) ? null : unreadableQueueKey(now);
  if (copyKey !== null && trySetItem(copyKey, previous ?? "") !== "stored") return;
  if (!storeQueueText(text) && copyKey !== null) removeKey(copyKey);
}

/** Where a stored queue text that could not be read whole is kept before the queue key is written again. */
export function unreadableQueueKey(now: Date): string {
  return `${STORAGE_KEYS.queue}-unreadable-${now.toISOString()}`;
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
  writeText(STORAGE_KEYS.onboardingComplete, "true");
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
 * few as it needs; when it does not fit even alone, the stored history stays as it was.
 */
export function addHistoryBatch(files: readonly ClipRecord[], now: Date = new Date()): void {
  if (files.length === 0) return;
  const batch: HistoryBatch = { id: newRecordId(now.getTime()), savedAt: now.toISOString(), files: [...files] };
  const batches = [batch, ...loadHistory()].slice(0, HISTORY_LIMIT);
  const text = jsonText(batches);
  if (text === null || trySetItem(STORAGE_KEYS.history, text) !== "full") return;
  storeLongestFittingPart(STORAGE_KEYS.history, batches);
}

export function deleteHistoryBatch(id: string): void {
  const batches = loadHistory().filter((batch) => batch.id !== id);
  writeJson(STORAGE_KEYS.history, batches);
}

export function clearHistory(): void {
  removeKey(STORAGE_KEYS.history);
}
