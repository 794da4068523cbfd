import { DialogFrame } from "../ui/Dialog";
import type { ClipRecord } from "../storage";

export interface AnalysisErrorDialogProps {
  file: ClipRecord;
  /** Given only while no run is in progress; offered only while the clip is still failed. */
  onRetry?: () => void;
  onClose: () => void;
}

export function AnalysisErrorDialog({ file, onRetry, onClose }: AnalysisErrorDialogProps) {
  return (
    <DialogFrame
      titleId="error-title"
      title="Analysis failed"
      onClose={onClose}
      footer={
        <>
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            Close
          </button>
          {onRetry && file.status === "error" && (
            <button type="button" className="btn btn-primary" onClick={onRetry}>
              <i className="ti ti-refresh" aria-hidden="true" />
              Re-queue
            </button>
          )}
        </>
      }
    >
      <div className="field">
        <span className="field-label">Clip</span>
        <span className="mono error-path">{file.path}</span>
      </div>
      <div className="notice notice-error">{file.errorMessage ?? "Unknown error."}</div>
    </DialogFrame>
  );
}
