import type { FilesSetter } from "../ui/filesState";
import { updateClip } from "../ui/filesState";
import {
  analyzeFrames,
  cleanupFrames,
  errorText,
  extractFrames,
  readGps,
  reverseGeocode,
  type ApiKeyStatus,
} from "../commands";
import { estimateCost } from "../cost";
import {
  addHistoryBatch,
  appendUsageEntry,
  isOpenAiModel,
  type AnalysisSettings,
  type ClipRecord,
  type KeywordVocabulary,
} from "../storage";
import { isRunInProgress, setRunInProgress } from "./runState";

export const ANALYSIS_FAILED_FALLBACK = "Analysis failed.";

/**
 * The most of a failure text a clip keeps. A provider's error body can run to megabytes, and the queue is stored
 * whole after every change, so one such text would keep the whole queue from being stored.
 */
export const FAILURE_TEXT_LIMIT = 2000;

/** The failure text a clip keeps: as it came, or its start with a note that the rest was cut. */
export function clipFailureText(failure: unknown): string {
  const text = errorText(failure, ANALYSIS_FAILED_FALLBACK);
  if (text.length <= FAILURE_TEXT_LIMIT) return text;
  let end = FAILURE_TEXT_LIMIT;
  // Never split a character made of two code units.
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  const count = (n: number) => n.toLocaleString("en-US");
  return `${text.slice(0, end)}… [message cut: the first ${count(end)} of ${count(text.length)} characters]`;
}

export interface ClipResult {
  title: string;
  description: string;
  keywords: string[];
  location: string | null;
  frameCount: number;
}

export function providerLabel(model: string): string {
  return isOpenAiModel(model) ? "OpenAI" : "Claude";
}

export function hasProviderKey(model: string, apiKeys: ApiKeyStatus): boolean {
  return (isOpenAiModel(model) ? apiKeys.openai : apiKeys.claude) === true;
}

export function missingKeyText(model: string): string {
  return `No ${providerLabel(model)} API key set — add one under API keys in the sidebar.`;
}

/** The place named by the clip's GPS position, or null; any failure on the way only means no place. */
export async function readClipPlace(path: string): Promise<string | null> {
  try {
    const position = await readGps(path);
    if (position === null || position === undefined) return null;
    return (await reverseGeocode(position.lat, position.lon)) ?? null;
  } catch {
    return null;
  }
}

/** The work on one clip: frames and the GPS place side by side, then the model, then the frames' clean-up. */
export async function analyzeClip(
  clip: ClipRecord,
  settings: AnalysisSettings,
  apiKeys: ApiKeyStatus,
  vocabulary: KeywordVocabulary,
): Promise<ClipResult> {
  if (!hasProviderKey(settings.provider, apiKeys)) throw missingKeyText(settings.provider);

  const sampling = extractFrames(clip.path, settings.frameSampleSeconds);
  const placing = readClipPlace(clip.path);
  // A sampling failure fails the clip at once; the GPS step runs on and its answer is dropped.
  const frames = await sampling;
  const place = await placing;

  let answer;
  try {
    answer = await analyzeFrames(frames, settings.provider, settings.targetKeywordCount, vocabulary);
  } finally {
    try {
      await cleanupFrames(frames);
    } catch {
      // Frames left behind are not the clip's failure.
    }
  }
  return {
    title: answer.title,
    description: answer.description,
    keywords: answer.keywords,
    location: place ?? answer.locationGuess ?? null,
    frameCount: frames.length,
  };
}

function withResult(clip: ClipRecord, result: ClipResult): ClipRecord {
  const next: ClipRecord = {
    ...clip,
    status: "done",
    title: result.title,
    description: result.description,
    keywords: result.keywords,
  };
  if (result.location !== null) next.location = result.location;
  else delete next.location;
  return next;
}

export interface RunParams {
  queue: readonly ClipRecord[];
  settings: AnalysisSettings;
  /** A promise while the start-up key-status call has not answered yet: the run waits for the flags. */
  apiKeys: ApiKeyStatus | Promise<ApiKeyStatus>;
  vocabulary: KeywordVocabulary;
  setFiles: FilesSetter;
}

/**
 * Walks the queue as it stands now, one clip at a time, skipping clips already done. Status writes go to the
 * run's own copy and, by id, to the newest queue, so edits and additions made meanwhile stay in the queue but
 * not in the batch saved at the end.
 */
export async function runAnalysis({ queue, settings, apiKeys, vocabulary, setFiles }: RunParams): Promise<void> {
  if (queue.length === 0 || isRunInProgress()) return;
  setRunInProgress(true);
  const copy = [...queue];
  const model = settings.provider;

  const write = (index: number, change: (clip: ClipRecord) => ClipRecord) => {
    copy[index] = change(copy[index]);
    setFiles(updateClip(copy[index].id, change));
  };

  try {
    const keys = await apiKeys;
    for (let index = 0; index < copy.length; index += 1) {
      const clip = copy[index];
      if (clip.status === "done") continue;
      write(index, (record) => ({ ...record, status: "analyzing" }));
      try {
        const result = await analyzeClip(clip, settings, keys, vocabulary);
        write(index, (record) => withResult(record, result));
        appendUsageEntry({
          timestamp: new Date().toISOString(),
          filename: clip.filename,
          provider: model,
          frameCount: result.frameCount,
          estimatedCost: estimateCost(model, result.frameCount, clip.resolution),
          status: "done",
        });
      } catch (failure) {
        const message = clipFailureText(failure);
        write(index, (record) => ({ ...record, status: "error", errorMessage: message }));
        appendUsageEntry({
          timestamp: new Date().toISOString(),
          filename: clip.filename,
          provider: model,
          frameCount: 0,
          estimatedCost: 0,
          status: "error",
        });
      }
    }
    if (copy.some((clip) => clip.status === "done")) addHistoryBatch(copy);
  } finally {
    setRunInProgress(false);
  }
}
