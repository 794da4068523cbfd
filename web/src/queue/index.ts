export { QueueScreen, type QueueScreenProps } from "./QueueScreen";
export { AnalysisErrorDialog } from "./AnalysisErrorDialog";
export { formatDuration, formatResolution, folderText, statusLabel } from "./clipText";
export { isRunInProgress, useRunInProgress } from "./runState";
export { runAnalysis } from "./analysisRun";
