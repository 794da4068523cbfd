import type { ClipStatus } from "../storage";

const DASH = "—";

/** h:mm:ss from an hour on, m:ss below it; the seconds rounded to the nearest whole, halves up. */
export function formatDuration(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return DASH;
  const total = Math.round(seconds);
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const secs = total % 60;
  const ss = String(secs).padStart(2, "0");
  if (hours > 0) return `${hours}:${String(minutes).padStart(2, "0")}:${ss}`;
  return `${minutes}:${ss}`;
}

export function formatResolution(resolution: string | null | undefined): string {
  if (resolution === null || resolution === undefined || resolution === "") return DASH;
  return resolution.replace("x", "\u00d7");
}

const HOME_PREFIX = /^\/(?:Users|home)\/[^/]*/;

/** The clip's folder, written with "/" and with the user's home folder shortened to "~". */
export function folderText(path: string): string {
  const parts = path.split(/[/\\]/);
  parts.pop();
  return parts.join("/").replace(HOME_PREFIX, "~");
}

const STATUS_LABELS = new Map<string, string>([
  ["queued", "Queued"],
  ["analyzing", "Analyzing\u2026"],
  ["done", "Done"],
  ["error", "Failed"],
] satisfies Array<[ClipStatus, string]>);

/** No text for a status outside the four. */
export function statusLabel(status: string): string {
  return STATUS_LABELS.get(status) ?? "";
}

/** "1 clip", "3 clips": a count with its noun, plural unless the count is 1. */
export function countText(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? "" : "s"}`;
}
