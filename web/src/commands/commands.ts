import type { KeywordVocabulary } from "../storage";
import { shellBridge, type DialogFilter, type DragDropEvent } from "./bridge";
import { trimWhiteSpace } from "./text";

export type ProviderId = "claude" | "openai";

export const PROVIDER_IDS: readonly ProviderId[] = ["claude", "openai"];

/** A missing field means no key. */
export interface ApiKeyStatus {
  claude?: boolean;
  openai?: boolean;
}

export interface ProbeInfo {
  durationSec: number | null;
  resolution: string | null;
}

export interface GpsCoordinates {
  lat: number;
  lon: number;
}

export interface RawResult {
  title: string;
  description: string;
  keywords: string[];
  locationGuess: string | null;
}

// Wrappers add no retries, limits or caching; a rejection reaches the caller unchanged.

async function invoke<T>(name: string, args: Record<string, unknown>): Promise<T> {
  return (await shellBridge().invoke(name, args)) as T;
}

export function fetchApiKeyStatus(): Promise<ApiKeyStatus> {
  return invoke("api_key_status", {});
}

export async function saveApiKey(provider: ProviderId, key: string): Promise<void> {
  await invoke("save_api_key", { provider, key });
}

export async function deleteApiKey(provider: ProviderId): Promise<void> {
  await invoke("delete_api_key", { provider });
}

/** Without a typed key (none, or only blanks) the host tests the stored one. */
export async function validateApiKey(provider: ProviderId, apiKey?: string | null): Promise<void> {
  const trimmed = apiKey == null ? "" : trimWhiteSpace(apiKey);
  await invoke("validate_api_key", { provider, apiKey: trimmed === "" ? null : trimmed });
}

export async function openReportEmail(subject: string, body: string): Promise<void> {
  await invoke("open_report_email", { subject, body });
}

interface ProbeAnswer {
  durationSec?: number | null;
  width?: number | null;
  height?: number | null;
}

export async function probeVideo(path: string): Promise<ProbeInfo> {
  const answer = ((await invoke("probe_video", { path })) ?? {}) as ProbeAnswer;
  const { width, height } = answer;
  return {
    durationSec: typeof answer.durationSec === "number" ? answer.durationSec : null,
    resolution: width != null && height != null && width !== 0 && height !== 0 ? `${width}x${height}` : null,
  };
}

/** A JPEG data URL; the thumbnail cache sits above this. */
export function videoThumbnail(path: string, atSec: number, width: number): Promise<string> {
  return invoke("video_thumbnail", { path, atSec, width });
}

export function extractFrames(path: string, sampleSeconds: number): Promise<string[]> {
  return invoke("extract_frames", { path, sampleSeconds });
}

export async function cleanupFrames(paths: readonly string[]): Promise<void> {
  if (paths.length === 0) return;
  await invoke("cleanup_frames", { paths });
}

export function readGps(path: string): Promise<GpsCoordinates | null> {
  return invoke("read_gps", { path });
}

export function reverseGeocode(lat: number, lon: number): Promise<string | null> {
  return invoke("reverse_geocode", { lat, lon });
}

export function analyzeFrames(
  framePaths: readonly string[],
  provider: string,
  targetKeywordCount: number,
  vocabulary: KeywordVocabulary,
): Promise<RawResult> {
  return invoke("analyze_frames", {
    framePaths,
    provider,
    targetKeywordCount,
    preferredKeywords: vocabulary.preferredKeywords,
    styleNotes: vocabulary.styleNotes,
  });
}

// Shell services.

/** The chosen paths; empty when the dialog was cancelled. */
export async function openFilesDialog(filter: DialogFilter): Promise<string[]> {
  const chosen = await shellBridge().openDialog({ multiple: true, filters: [filter] });
  if (chosen === null || chosen === undefined) return [];
  return typeof chosen === "string" ? [chosen] : chosen;
}

/** The chosen path, or null when the dialog was cancelled. */
export async function saveFileDialog(defaultPath: string, filter: DialogFilter): Promise<string | null> {
  return (await shellBridge().saveDialog({ defaultPath, filters: [filter] })) ?? null;
}

export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await shellBridge().writeFile(path, bytes);
}

export async function writeTextFile(path: string, text: string): Promise<void> {
  await shellBridge().writeTextFile(path, text);
}

/** Resolves to the function that ends the subscription. */
export async function subscribeDragDrop(handler: (event: DragDropEvent) => void): Promise<() => void> {
  return shellBridge().onDragDrop(handler);
}
