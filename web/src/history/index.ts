export { HistoryDialog, batchSummary, type HistoryDialogProps } from "./HistoryDialog";
