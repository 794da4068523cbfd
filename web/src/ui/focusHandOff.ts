import { useCallback, useLayoutEffect, useRef } from "react";
import { focusableIn } from "./dialogFocus";

/**
 * The enabled control after `control` in Tab order: inside a dialog going round to its first control, on the page
 * the control before it when none follows, so the focus stays where the user was working.
 */
export function neighbourOf(control: HTMLElement): HTMLElement | null {
  const dialog = control.closest<HTMLElement>('[role="dialog"]');
  const controls = focusableIn(dialog ?? document.body).filter((element) => element !== control);
  const after = controls.find((element) => control.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
  if (after) return after;
  return (dialog ? controls[0] : controls[controls.length - 1]) ?? null;
}

interface HandOff {
  control: HTMLElement;
  target?: () => HTMLElement | null | undefined;
}

/**
 * For a control whose own press disables it or takes it off the page, which would drop the keyboard focus to the
 * document. Call the returned function from the press handler; when the control held the focus and the render
 * that follows disabled or removed it, the focus goes to `target()` (for a control that is gone) or else to the
 * control's neighbour.
 */
export function useFocusHandOff(): (control: HTMLElement, target?: HandOff["target"]) => void {
  const pending = useRef<HandOff | null>(null);

  useLayoutEffect(() => {
    const handOff = pending.current;
    if (!handOff) return;
    pending.current = null;
    const { control, target } = handOff;
    if (control.isConnected && !control.matches(":disabled")) return;
    const active = document.activeElement;
    // Focus the user moved elsewhere meanwhile stays there.
    if (active !== null && active !== document.body && active !== control) return;
    const next = target?.() ?? (control.isConnected ? neighbourOf(control) : null);
    next?.focus();
  });

  return useCallback((control, target) => {
    if (control === document.activeElement) pending.current = { control, target };
  }, []);
}
