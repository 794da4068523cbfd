export type ClipStatus = "queued" | "analyzing" | "done" | "error";

export interface ClipRecord {
  id: string;
  filename: string;
  path: string;
  durationSec: number | null;
  resolution: string | null;
  status: ClipStatus;
  title?: string;
  description?: string;
  keywords?: string[];
  location?: string;
  errorMessage?: string;
  reviewed?: boolean;
}

export interface UsageEntry {
  timestamp: string;
  filename: string;
  /** The model key used. */
  provider: string;
  frameCount: number;
  estimatedCost: number;
  status: "done" | "error";
}

export interface HistoryBatch {
  id: string;
  savedAt: string;
  files: ClipRecord[];
}

export interface AnalysisSettings {
  /** A model key; edited storage may hold another text, which is kept. */
  provider: string;
  targetKeywordCount: number;
  frameSampleSeconds: number;
}

export interface KeywordVocabulary {
  preferredKeywords: string[];
  styleNotes: string;
}

export const DEFAULT_SETTINGS: Readonly<AnalysisSettings> = Object.freeze({
  provider: "claude-haiku",
  targetKeywordCount: 20,
  frameSampleSeconds: 5,
});

export const DEFAULT_VOCABULARY: Readonly<KeywordVocabulary> = Object.freeze({
  preferredKeywords: [],
  styleNotes: "",
});

export const USAGE_LOG_LIMIT = 1000;
export const HISTORY_LIMIT = 50;

/** Milliseconds since the epoch, "-", then up to six base-36 digits of a random fraction. */
export function newRecordId(now: number = Date.now(), random: number = Math.random()): string {
  return `${now}-${random.toString(36).slice(2, 8)}`;
}
