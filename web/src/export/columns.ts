import type { ClipRecord } from "../storage";

/** Which column groups an export holds. `filename` is always on. */
export interface ExportColumns {
  filename: true;
  metadata: boolean;
  location: boolean;
  technical: boolean;
}

export const defaultExportColumns: Readonly<ExportColumns> = Object.freeze({
  filename: true,
  metadata: true,
  location: true,
  technical: false,
});

export type ColumnGroup = keyof ExportColumns;

/** A cell before it is written: a text, a whole number, or nothing. */
export type PlainValue = string | number | null;

interface MetadataColumn {
  group: ColumnGroup;
  header: string;
  value: (clip: ClipRecord, day: string) => PlainValue;
}

function textOrEmpty(text: string | undefined): string {
  return text ?? "";
}

/** Whole seconds, halves upward; none while the duration is unknown. */
function wholeSeconds(durationSec: number | null): number | null {
  return durationSec === null || !Number.isFinite(durationSec) ? null : Math.round(durationSec);
}

const METADATA_COLUMNS: readonly MetadataColumn[] = [
  { group: "filename", header: "Filename", value: (clip) => clip.filename },
  { group: "metadata", header: "Title", value: (clip) => textOrEmpty(clip.title) },
  { group: "metadata", header: "Description", value: (clip) => textOrEmpty(clip.description) },
  { group: "metadata", header: "Keywords", value: (clip) => (clip.keywords ?? []).join("; ") },
  { group: "location", header: "Location", value: (clip) => textOrEmpty(clip.location) },
  { group: "technical", header: "Duration (s)", value: (clip) => wholeSeconds(clip.durationSec) },
  { group: "technical", header: "Resolution", value: (clip) => textOrEmpty(clip.resolution ?? undefined) },
  { group: "technical", header: "Date processed", value: (_clip, day) => day },
];

export interface MetadataTable {
  headers: string[];
  rows: PlainValue[][];
}

/** The export's day in UTC, YYYY-MM-DD, taken once so that every row carries the same one. */
export function exportDay(now: Date): string {
  return now.toISOString().slice(0, 10);
}

/** The chosen columns' headers and each clip's plain values, in the clips' order. */
export function metadataTable(
  clips: readonly ClipRecord[],
  columns: ExportColumns,
  now: Date = new Date(),
): MetadataTable {
  const chosen = METADATA_COLUMNS.filter((column) => column.group === "filename" || columns[column.group]);
  const day = exportDay(now);
  return {
    headers: chosen.map((column) => column.header),
    rows: clips.map((clip) => chosen.map((column) => column.value(clip, day))),
  };
}

/** The clips an export can hold: the analysed ones, in list order. */
export function analyzedClips(files: readonly ClipRecord[]): ClipRecord[] {
  return files.filter((clip) => clip.status === "done");
}
