import { useEffect, useRef, type ReactNode } from "react";
import { useDialogFocus } from "./dialogFocus";
import { FOCUS_REST } from "./focusHandOff";

export function DialogHeader({ id, title, onClose }: { id: string; title: string; onClose: () => void }) {
  // Escape closes the dialog wherever the focus is, also inside a text field.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  return (
    <div className="dialog-header">
      <h2 className="dialog-title" id={id}>
        {title}
      </h2>
      <button type="button" className="icon-button" aria-label="Close" onClick={onClose}>
        <i className="ti ti-x" aria-hidden="true" />
      </button>
    </div>
  );
}

export type DialogWidth = "dialog-narrow" | "dialog-medium" | "dialog-wide";

/**
 * The frame every dialog but the confirm dialog stands in. `notice` stands between the body and the
 * footer; `layered` (a confirm dialog) shares the frame's backdrop. The dialog holds the keyboard while open.
 */
export function DialogFrame({
  titleId,
  title,
  width,
  onClose,
  children,
  footer,
  notice,
  layered,
}: {
  titleId: string;
  title: string;
  width?: DialogWidth;
  onClose: () => void;
  children: ReactNode;
  footer: ReactNode;
  notice?: ReactNode;
  layered?: ReactNode;
}) {
  const boxRef = useRef<HTMLDivElement>(null);
  useDialogFocus(boxRef);
  return (
    <div className="dialog-overlay">
      <div
        ref={boxRef}
        tabIndex={-1}
        className={width ? `dialog ${width}` : "dialog"}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
      >
        <DialogHeader id={titleId} title={title} onClose={onClose} />
        <div className="dialog-body" {...FOCUS_REST}>
          {children}
        </div>
        {notice}
        <div className="dialog-footer">{footer}</div>
      </div>
      {layered}
    </div>
  );
}
