import type { CellObject, Row } from "write-excel-file/browser";
import type { ClipRecord } from "../storage";
import { metadataTable, type ExportColumns } from "./columns";

export function headerCell(text: string): CellObject {
  return { value: text, type: String, fontWeight: "bold" };
}

/** The workbook's rows: bold headers, then plain values; an empty value leaves its cell out. */
export function buildMetadataSheet(
  clips: readonly ClipRecord[],
  columns: ExportColumns,
  now: Date = new Date(),
): Row[] {
  const table = metadataTable(clips, columns, now);
  const rows: Row[] = table.rows.map((row) => row.map((value) => (value === "" ? null : value)));
  return [table.headers.map(headerCell), ...rows];
}
