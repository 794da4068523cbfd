import { saveFileDialog, writeFile, writeTextFile, type DialogFilter } from "../commands";
import type { ClipRecord } from "../storage";
import type { ExportColumns } from "./columns";
import { buildMetadataSheet } from "./workbook";

export const CSV_FILTER: DialogFilter = { name: "CSV", extensions: ["csv"] };
export const EXCEL_FILTER: DialogFilter = { name: "Excel", extensions: ["xlsx"] };

export const METADATA_CSV_NAME = "quorvella-metadata.csv";
export const METADATA_WORKBOOK_NAME = "quorvella-metadata.xlsx";
export const USAGE_CSV_NAME = "quorvella-usage-log.csv";

/** True when written, false when the user cancelled the save dialog; failures reject. */
export async function saveCsvFile(text: string, defaultName: string): Promise<boolean> {
  const path = await saveFileDialog(defaultName, CSV_FILTER);
  if (path === null) return false;
  await writeTextFile(path, text);
  return true;
}

/** The writer is a script of its own, fetched on the first workbook export; the workbook is built only once a path is chosen. */
export async function saveWorkbookFile(
  clips: readonly ClipRecord[],
  columns: ExportColumns,
  defaultName: string,
  now: Date = new Date(),
): Promise<boolean> {
  const rows = buildMetadataSheet(clips, columns, now);
  const { default: writeXlsxFile } = await import("write-excel-file/browser");
  const path = await saveFileDialog(defaultName, EXCEL_FILTER);
  if (path === null) return false;
  const blob = await writeXlsxFile(rows).toBlob();
  await writeFile(path, new Uint8Array(await blob.arrayBuffer()));
  return true;
}
