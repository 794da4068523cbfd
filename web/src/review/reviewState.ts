import type { ClipRecord } from "../storage";

export const stripFractions = [0.1, 0.3, 0.5, 0.7, 0.9] as const;

/** The clips Review shows: the analysed ones, in queue order. */
export function doneClips(files: readonly ClipRecord[]): ClipRecord[] {
  return files.filter((clip) => clip.status === "done");
}

/** The index of the selected clip among the done ones, else the first; -1 when there is none. */
export function currentIndexOf(done: readonly ClipRecord[], selectedId: string | null): number {
  const index = done.findIndex((clip) => clip.id === selectedId);
  return index >= 0 ? index : done.length > 0 ? 0 : -1;
}

/**
 * The clip to move to after approving the one at `index`: the first unapproved clip after it, then from the start
 * of the list up to it; never the clip itself.
 */
export function nextToReview(done: readonly ClipRecord[], index: number): ClipRecord | null {
  const candidates = [...done.slice(index + 1), ...done.slice(0, index)];
  return candidates.find((clip) => clip.reviewed !== true) ?? null;
}

/** Five preview times across the clip; none while its duration is unknown. */
export function stripTimes(durationSec: number | null): number[] | null {
  return durationSec === null ? null : stripFractions.map((fraction) => durationSec * fraction);
}

export function keywordCountText(count: number, target: number): string {
  return target ? `${count} / ${target}` : String(count);
}
