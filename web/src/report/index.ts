export * from "./reportBody";
export { ReportDialog, type ReportDialogProps } from "./ReportDialog";
