import { DialogFrame } from "../app/Dialog";
import type { HistoryBatch } from "../storage";

export interface HistoryDialogProps {
  entries: HistoryBatch[];
  onClose: () => void;
  onReExport: (batch: HistoryBatch) => void;
  onDeleted: (id: string) => void;
  onCleared: () => void;
}

export function HistoryDialog({ onClose }: HistoryDialogProps) {
  return (
    <DialogFrame
      titleId="history-title"
      title="History"
      width="dialog-medium"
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
