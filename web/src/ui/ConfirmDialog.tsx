import { useEffect, useRef } from "react";
import { useDialogFocus } from "./dialogFocus";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  destructive?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ title, message, confirmLabel, destructive, onConfirm, onCancel }: ConfirmDialogProps) {
  const boxRef = useRef<HTMLDivElement>(null);
  const cancelRef = useRef<HTMLButtonElement>(null);
  useDialogFocus(boxRef, cancelRef);

  // Captured before the dialog underneath hears it, so Escape closes only this one.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopImmediatePropagation();
      event.stopPropagation();
      onCancel();
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [onCancel]);

  return (
    <div className="dialog-overlay dialog-overlay-top">
      <div
        ref={boxRef}
        tabIndex={-1}
        className="dialog dialog-narrow"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="confirm-title"
        aria-describedby="confirm-message"
      >
        <div className="dialog-header">
          <h2 className="dialog-title" id="confirm-title">
            {title}
          </h2>
        </div>
        <div className="dialog-body dialog-body-tight">
          <p className="dialog-intro" id="confirm-message">
            {message}
          </p>
        </div>
        <div className="dialog-footer">
          <button type="button" className="btn btn-secondary" ref={cancelRef} onClick={onCancel}>
            Cancel
          </button>
          <button
            type="button"
            className={destructive ? "btn btn-danger" : "btn btn-primary"}
            onClick={onConfirm}
          >
            {confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}
