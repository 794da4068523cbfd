import type { ClipRecord } from "../storage";

/**
 * Every write of the queue goes through this setter. Writers other than adding and clearing pass a function of
 * the newest queue that changes only their own records, so writers overlapping in time never undo each other.
 */
export type FilesSetter = (next: ClipRecord[] | ((current: ClipRecord[]) => ClipRecord[])) => void;

/** Changes the records with the given id, leaving every other record of the newest queue as it is. */
export function updateClip(
  id: string,
  change: (clip: ClipRecord) => ClipRecord,
): (current: ClipRecord[]) => ClipRecord[] {
  return (current) => current.map((clip) => (clip.id === id ? change(clip) : clip));
}

export function removeClip(id: string): (current: ClipRecord[]) => ClipRecord[] {
  return (current) => current.filter((clip) => clip.id !== id);
}

export function appendClips(added: readonly ClipRecord[]): (current: ClipRecord[]) => ClipRecord[] {
  return (current) => [...current, ...added];
}

export function reviewPendingCount(files: readonly ClipRecord[]): number {
  return files.filter((clip) => clip.status === "done" && clip.reviewed !== true).length;
}
