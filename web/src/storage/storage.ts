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
  historyFromText,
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

/** Stores a history list, giving up its oldest batches one by one while the storage is full. */
function storeHistory(batches: HistoryBatch[]): void {
  const kept = batches.slice();
  while (kept.length > 0) {
    if (trySetItem(STORAGE_KEYS.history, JSON.stringify(kept)) !== "full") return;
    kept.pop();
  }
  removeKey(STORAGE_KEYS.history);
}

/**
 * Writes one key. The origin's storage is small and shared by the queue, the usage log and the history, so
 * when it is full the oldest history batches make room: the queue holds the user's unsaved work.
 */
function writeText(key: string, text: string): void {
  for (;;) {
    const outcome = trySetItem(key, text);
    if (outcome !== "full") return;
    const storedHistory = readText(STORAGE_KEYS.history);
    if (storedHistory === null || key === STORAGE_KEYS.history) return;
    const history = historyFromText(storedHistory);
    if (history.length === 0) removeKey(STORAGE_KEYS.history);
    else storeHistory(history.slice(0, -1));
    if ((readText(STORAGE_KEYS.history)?.length ?? 0) >= storedHistory.length) return;
  }
}

function writeJson(key: string, value: unknown): void {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return;
  }
  writeText(key, text);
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

export function saveQueue(files: readonly ClipRecord[]): void {
  writeJson(STORAGE_KEYS.queue, files);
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

export function addHistoryBatch(files: readonly ClipRecord[], now: Date = new Date()): void {
  if (files.length === 0) return;
  const batch: HistoryBatch = { id: newRecordId(now.getTime()), savedAt: now.toISOString(), files: [...files] };
  const batches = [batch, ...loadHistory()].slice(0, HISTORY_LIMIT);
  let text: string;
  try {
    text = JSON.stringify(batches);
  } catch {
    return;
  }
  if (trySetItem(STORAGE_KEYS.history, text) === "full") storeHistory(batches);
}

export function deleteHistoryBatch(id: string): void {
  const batches = loadHistory().filter((batch) => batch.id !== id);
  writeJson(STORAGE_KEYS.history, batches);
}

export function clearHistory(): void {
  removeKey(STORAGE_KEYS.history);
}
