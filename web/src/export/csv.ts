import type { ClipRecord, UsageEntry } from "../storage";
import { metadataTable, type ExportColumns } from "./columns";

// A spreadsheet program would run a cell that begins with one of these as a formula.
const FORMULA_LEADS = ["=", "+", "-", "@", "\t", "\r"];

export function guardFormula(text: string): string {
  return FORMULA_LEADS.some((lead) => text.startsWith(lead)) ? `'${text}` : text;
}

export function csvCell(text: string): string {
  const guarded = guardFormula(text);
  return /[",\n\r]/.test(guarded) ? `"${guarded.replaceAll('"', '""')}"` : guarded;
}

/** Rows joined with CR LF, no line break after the last and no byte-order mark. */
export function csvText(rows: readonly (readonly string[])[]): string {
  return rows.map((row) => row.map(csvCell).join(",")).join("\r\n");
}

export function buildMetadataCsv(
  clips: readonly ClipRecord[],
  columns: ExportColumns,
  now: Date = new Date(),
): string {
  const table = metadataTable(clips, columns, now);
  const rows = table.rows.map((row) => row.map((value) => (value === null ? "" : String(value))));
  return csvText([table.headers, ...rows]);
}

/** Four decimals; toFixed rounds from the number's exact value, a tie to the larger. */
export function fourDecimals(value: number): string {
  return value.toFixed(4);
}

export function buildUsageCsv(entries: readonly UsageEntry[]): string {
  const header = ["Timestamp", "Filename", "Provider", "Frames", "Estimated cost", "Status"];
  const rows = entries.map((entry) => [
    entry.timestamp,
    entry.filename,
    entry.provider,
    String(entry.frameCount),
    fourDecimals(entry.estimatedCost),
    entry.status,
  ]);
  return csvText([header, ...rows]);
}
