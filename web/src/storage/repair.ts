import {
  DEFAULT_SETTINGS,
  DEFAULT_VOCABULARY,
  type AnalysisSettings,
  type ClipRecord,
  type ClipStatus,
  type HistoryBatch,
  type KeywordVocabulary,
  type UsageEntry,
} from "./records";
import { leadingArrayElements } from "./salvage";

// Stored texts may have been cut off or edited by hand. Each reader gives a usable value, and a list keeps
// every good element even when one beside it is broken.

type Fields = Record<string, unknown>;

function isFields(value: unknown): value is Fields {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function parseJson(text: string | null): unknown {
  if (text === null || text === "") return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The stored array, or null when the text holds none. */
export function arrayFromText(text: string | null): unknown[] | null {
  const value = parseJson(text);
  return Array.isArray(value) ? value : null;
}

function storedArray(text: string | null): unknown[] {
  return arrayFromText(text) ?? [];
}

function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

export function settingsFromText(text: string | null): AnalysisSettings {
  const value = parseJson(text);
  if (!isFields(value)) return { ...DEFAULT_SETTINGS };
  const pick = <K extends keyof AnalysisSettings>(key: K): AnalysisSettings[K] =>
    value[key] === undefined || value[key] === null
      ? DEFAULT_SETTINGS[key]
      : (value[key] as AnalysisSettings[K]);
  return {
    provider: pick("provider"),
    targetKeywordCount: pick("targetKeywordCount"),
    frameSampleSeconds: pick("frameSampleSeconds"),
  };
}

export function vocabularyFromText(text: string | null): KeywordVocabulary {
  const value = parseJson(text);
  if (!isFields(value)) return { ...DEFAULT_VOCABULARY, preferredKeywords: [] };
  const keywords = value.preferredKeywords;
  return {
    preferredKeywords: Array.isArray(keywords)
      ? keywords.filter((k): k is string => typeof k === "string")
      : [],
    styleNotes: typeof value.styleNotes === "string" ? value.styleNotes : "",
  };
}

const CLIP_STATUSES: readonly ClipStatus[] = ["queued", "analyzing", "done", "error"];

/** A clip without a text id or path cannot be told apart or analysed, so it is dropped. */
function isReadableClip(value: unknown): value is Fields & { id: string; path: string } {
  return isFields(value) && typeof value.id === "string" && typeof value.path === "string";
}

export function repairClip(value: unknown): ClipRecord | null {
  if (!isReadableClip(value)) return null;
  const status = CLIP_STATUSES.includes(value.status as ClipStatus)
    ? (value.status as ClipStatus)
    : "queued";
  const clip: ClipRecord = {
    id: value.id,
    filename: typeof value.filename === "string" ? value.filename : fileNameOf(value.path),
    path: value.path,
    durationSec: isFiniteNumber(value.durationSec) ? value.durationSec : null,
    resolution: typeof value.resolution === "string" ? value.resolution : null,
    status,
  };
  for (const key of ["title", "description", "location", "errorMessage"] as const) {
    if (typeof value[key] === "string") clip[key] = value[key] as string;
  }
  if (value.keywords !== undefined) {
    clip.keywords = Array.isArray(value.keywords)
      ? value.keywords.filter((k): k is string => typeof k === "string")
      : [];
  }
  if (typeof value.reviewed === "boolean") clip.reviewed = value.reviewed;
  return clip;
}

function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

function repairClips(values: unknown[]): ClipRecord[] {
  return values.map(repairClip).filter((clip): clip is ClipRecord => clip !== null);
}

/**
 * A clip left "analyzing" belonged to a run that the page's closing cut off. A text cut short or damaged still
 * gives every clip stored whole before the damage.
 */
export function queueFromText(text: string | null): ClipRecord[] {
  const value = parseJson(text);
  const elements = Array.isArray(value) ? value : value === undefined && text ? (leadingArrayElements(text) ?? []) : [];
  return repairClips(elements).map((clip) => (clip.status === "analyzing" ? { ...clip, status: "queued" } : clip));
}

/** Whether loading the stored queue text keeps all of it: false when any part would be dropped. */
export function isWholeQueueText(text: string | null): boolean {
  if (text === null || text === "") return true;
  const value = parseJson(text);
  return Array.isArray(value) && value.every(isReadableClip);
}

export function repairUsageEntry(value: unknown): UsageEntry | null {
  if (!isFields(value) || typeof value.timestamp !== "string") return null;
  return {
    timestamp: value.timestamp,
    filename: typeof value.filename === "string" ? value.filename : "",
    provider: typeof value.provider === "string" ? value.provider : "",
    frameCount: isFiniteNumber(value.frameCount) ? value.frameCount : 0,
    estimatedCost: isFiniteNumber(value.estimatedCost) ? value.estimatedCost : 0,
    status: value.status === "done" ? "done" : "error",
  };
}

export function usageLogFromText(text: string | null): UsageEntry[] {
  return storedArray(text)
    .map(repairUsageEntry)
    .filter((entry): entry is UsageEntry => entry !== null);
}

export function repairHistoryBatch(value: unknown): HistoryBatch | null {
  if (!isFields(value) || typeof value.id !== "string") return null;
  return {
    id: value.id,
    savedAt: typeof value.savedAt === "string" ? value.savedAt : "",
    files: Array.isArray(value.files) ? repairClips(value.files) : [],
  };
}

export function historyFromText(text: string | null): HistoryBatch[] {
  return storedArray(text)
    .map(repairHistoryBatch)
    .filter((batch): batch is HistoryBatch => batch !== null);
}
