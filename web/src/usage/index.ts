export { formatLocalDateTime } from "./formatLocalDateTime";
export * from "./usageFigures";
export { UsageDialog, type UsageDialogProps } from "./UsageDialog";
