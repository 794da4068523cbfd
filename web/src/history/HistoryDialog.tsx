import { useRef, useState } from "react";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { DialogFrame } from "../ui/Dialog";
import { controlAtPlace, useFocusHandOff } from "../ui/focusHandOff";
import { clearHistory, deleteHistoryBatch, type HistoryBatch } from "../storage";
import { formatLocalDateTime } from "../usage";

export interface HistoryDialogProps {
  entries: HistoryBatch[];
  onClose: () => void;
  onReExport: (batch: HistoryBatch) => void;
  onDeleted: (id: string) => void;
  onCleared: () => void;
}

export function batchSummary(batch: HistoryBatch): string {
  const done = batch.files.filter((clip) => clip.status === "done").length;
  const failed = batch.files.length - done;
  return failed > 0 ? `${done} done, ${failed} failed` : `${done} done`;
}

function batchMeta(batch: HistoryBatch): string {
  const count = batch.files.length;
  return `${count} clip${count === 1 ? "" : "s"} · ${batchSummary(batch)}`;
}

export function HistoryDialog({ entries, onClose, onReExport, onDeleted, onCleared }: HistoryDialogProps) {
  const [confirmOpen, setConfirmOpen] = useState(false);
  const list = useRef<HTMLUListElement>(null);
  const handOffFocus = useFocusHandOff();

  const deleteBatch = (button: HTMLElement, index: number, id: string) => {
    // The focus moves to the batch that took this one's place, else the last one left, else on in the dialog.
    handOffFocus(button, () => controlAtPlace(list.current, ".history-item .icon-button", index));
    deleteHistoryBatch(id);
    onDeleted(id);
  };

  const clearAll = () => {
    clearHistory();
    onCleared();
    setConfirmOpen(false);
  };

  return (
    <DialogFrame
      titleId="history-title"
      title="History"
      width="dialog-medium"
      onClose={onClose}
      footer={
        <>
          <button
            type="button"
            className="btn btn-danger"
            disabled={entries.length === 0}
            onClick={() => setConfirmOpen(true)}
          >
            Clear history
          </button>
          <span className="spacer" />
          <button type="button" className="btn btn-secondary" onClick={onClose}>
            Close
          </button>
        </>
      }
      layered={
        confirmOpen && (
          <ConfirmDialog
            title="Clear history?"
            message={`This removes all ${entries.length} saved batches. It can't be undone.`}
            confirmLabel="Clear history"
            destructive
            onConfirm={clearAll}
            onCancel={() => setConfirmOpen(false)}
          />
        )
      }
    >
      <p className="dialog-intro">
        Every finished batch is saved here so you can re-export it later, even after clearing the queue. Edits made
        in Review afterwards aren't reflected in saved batches.
      </p>
      {entries.length === 0 ? (
        <p className="empty-state">No batches yet — finish analyzing a batch and it'll show up here.</p>
      ) : (
        <ul className="history-list" ref={list}>
          {entries.map((batch, index) => {
            const date = formatLocalDateTime(batch.savedAt);
            return (
              <li key={`${batch.id}-${index}`} className="history-item">
                <div className="history-item-icon">
                  <i className="ti ti-stack-2" aria-hidden="true" />
                </div>
                <div className="history-item-info">
                  <div className="history-item-date">{date}</div>
                  <div className="history-item-meta">{batchMeta(batch)}</div>
                </div>
                <button type="button" className="btn btn-secondary" onClick={() => onReExport(batch)}>
                  Re-export
                </button>
                <button
                  type="button"
                  className="icon-button"
                  aria-label={`Delete batch from ${date}`}
                  onClick={(event) => deleteBatch(event.currentTarget, index, batch.id)}
                >
                  <i className="ti ti-trash" aria-hidden="true" />
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </DialogFrame>
  );
}
