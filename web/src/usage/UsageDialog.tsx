import { DialogFrame } from "../app/Dialog";
import type { UsageEntry } from "../storage";

export interface UsageDialogProps {
  entries: UsageEntry[];
  onClose: () => void;
  onCleared: () => void;
}

export function UsageDialog({ onClose }: UsageDialogProps) {
  return (
    <DialogFrame
      titleId="usage-title"
      title="Usage"
      width="dialog-wide"
      onClose={onClose}
      footer={
        <button type="button" className="btn btn-secondary" onClick={onClose}>
          Close
        </button>
      }
    >
      {null}
    </DialogFrame>
  );
}
