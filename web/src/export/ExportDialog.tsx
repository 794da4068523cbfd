import { DialogFrame } from "../app/Dialog";
import type { ClipRecord } from "../storage";

export interface ExportDialogProps {
  files: ClipRecord[];
  onClose: () => void;
}

export function ExportDialog({ onClose }: ExportDialogProps) {
  return (
    <DialogFrame
      titleId="export-title"
      title="Export metadata"
      onClose={onClose}
      footer={
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Cancel
        </button>
      }
    >
      {null}
    </DialogFrame>
  );
}
