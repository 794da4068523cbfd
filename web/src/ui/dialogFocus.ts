import { useEffect, useState, type RefObject } from "react";

const FOCUSABLE = [
  "a[href]",
  "button:not([disabled])",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(",");

/**
 * Where Tab moves the focus inside a dialog holding `count` controls, given the index of the focused one
 * (-1 when the focus is on none of them). Tab runs round from the last control to the first and back.
 */
export function nextFocusIndex(count: number, focused: number, backwards: boolean): number {
  if (count === 0) return -1;
  if (focused < 0) return backwards ? count - 1 : 0;
  return (focused + (backwards ? count - 1 : 1)) % count;
}

/**
 * The index Tab counts from: the focused control's; for focus on an element that is no control (the dialog, or
 * its body while an operation runs) the place just before the first control after it, so Tab goes on from there.
 */
export function tabStart(controls: readonly HTMLElement[], active: Element | null, backwards: boolean): number {
  const focused = controls.indexOf(active as HTMLElement);
  if (focused >= 0 || active === null) return focused;
  const follows = (control: HTMLElement) => active.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING;
  const after = controls.findIndex(follows);
  const firstAfter = after < 0 ? controls.length : after;
  return backwards ? firstAfter : firstAfter - 1;
}

/** The controls in `box` that Tab can reach, in document order. */
export function focusableIn(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (element) => !element.closest("[hidden], [inert]"),
  );
}

/** The dialog in front: a dialog over another comes later in the document. */
function isFrontDialog(box: HTMLElement): boolean {
  const modals = document.querySelectorAll('[aria-modal="true"]');
  return modals[modals.length - 1] === box;
}

/**
 * Holds the keyboard in a dialog while it is open: the dialog takes the focus (its `initial` control, or the
 * box itself) unless something inside already has it, Tab and Shift+Tab go round its own controls, focus that
 * strays behind it is brought back, and the control that had the focus before gets it again on closing.
 */
export function useDialogFocus(boxRef: RefObject<HTMLElement | null>, initialRef?: RefObject<HTMLElement | null>) {
  // Read while rendering, before anything in the new dialog can take the focus.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));

  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    if (!box.contains(document.activeElement)) (initialRef?.current ?? box).focus();

    const onKeyDown = (event: KeyboardEvent) => {
      // WebKitGTK names Shift+Tab "Unidentified"; its code is still Tab.
      const tab = event.key === "Tab" || event.code === "Tab";
      if (!tab || event.defaultPrevented || !isFrontDialog(box)) return;
      const controls = focusableIn(box);
      const start = tabStart(controls, document.activeElement, event.shiftKey);
      const next = nextFocusIndex(controls.length, start, event.shiftKey);
      event.preventDefault();
      (controls[next] ?? box).focus();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (isFrontDialog(box) && event.target instanceof Node && !box.contains(event.target)) box.focus();
    };
    window.addEventListener("keydown", onKeyDown);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      document.removeEventListener("focusin", onFocusIn);
      if (opener?.isConnected) opener.focus();
    };
  }, [boxRef, initialRef, opener]);
}
