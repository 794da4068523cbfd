export * from "./columns";
export * from "./csv";
export * from "./save";
export * from "./workbook";
export { ExportDialog, type ExportDialogProps } from "./ExportDialog";
