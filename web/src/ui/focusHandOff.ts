import { useCallback, useLayoutEffect, useRef } from "react";
import { focusableIn } from "./dialogFocus";

/** Where Tab goes from `control`: inside a dialog round its controls, elsewhere the whole page. */
function tabScope(control: HTMLElement): { box: HTMLElement; round: boolean } {
  const dialog = control.closest<HTMLElement>('[role="dialog"]');
  return { box: dialog ?? document.body, round: dialog !== null };
}

/**
 * The enabled control after `control` in Tab order: inside a dialog going round to its first control, on the page
 * the control before it when none follows, so the focus stays where the user was working.
 */
function neighbourOf(control: HTMLElement): HTMLElement | null {
  const { box, round } = tabScope(control);
  const controls = focusableIn(box).filter((element) => element !== control);
  const after = controls.find((element) => control.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING);
  if (after) return after;
  return (round ? controls[0] : controls[controls.length - 1]) ?? null;
}

/** The controls to try, nearest first, once `control` is gone: those after it, then those before it. */
function candidatesAround(control: HTMLElement): HTMLElement[] {
  const { box, round } = tabScope(control);
  const controls = focusableIn(box);
  const at = controls.indexOf(control);
  const after = controls.slice(at + 1);
  const before = controls.slice(0, Math.max(at, 0));
  return round ? [...after, ...before] : [...after, ...before.reverse()];
}

/** In a list that lost an entry: the control matching `selector` now at `place`, else the last one left. */
export function controlAtPlace(box: HTMLElement | null, selector: string, place: number): HTMLElement | undefined {
  const controls = box?.querySelectorAll<HTMLElement>(selector) ?? [];
  return controls[Math.min(place, controls.length - 1)];
}

/**
 * Marks the container where the focus rests while an operation started by a press runs (a dialog's body, the
 * onboarding step): it can hold the focus, Tab does not stop on it, and no key press there does anything.
 */
export const FOCUS_REST = { tabIndex: -1, "data-focus-rest": "" } as const;

/** The resting place for a press on `control`: its dialog's, or else the nearest around it. */
function restingPlaceOf(control: HTMLElement): HTMLElement | null {
  const dialog = control.closest<HTMLElement>('[role="dialog"]');
  return dialog?.querySelector<HTMLElement>("[data-focus-rest]") ?? control.closest<HTMLElement>("[data-focus-rest]");
}

interface HandOff {
  control: HTMLElement;
  target?: () => HTMLElement | null | undefined;
  /** Taken at the press, for a control that will be gone. */
  around: HTMLElement[];
}

/**
 * For a control whose own press disables it or takes it off the page, which would drop the keyboard focus to the
 * document. Call the returned function from the press handler; when the control held the focus and a render
 * after the press disables or removes it, the focus goes to `target()` when given, else to the control's
 * neighbour: the next control, or for a control that is gone the nearest one of those around it at the press.
 */
export function useFocusHandOff(): (control: HTMLElement, target?: HandOff["target"]) => void {
  const pending = useRef<HandOff | null>(null);

  useLayoutEffect(() => {
    const handOff = pending.current;
    if (!handOff) return;
    const { control, target, around } = handOff;
    // A control that is still there and usable keeps the hand-off while it holds the focus: a list drawn in the
    // background takes it away a render later.
    if (control.isConnected && !control.matches(":disabled")) {
      if (document.activeElement !== control) pending.current = null;
      return;
    }
    pending.current = null;
    const active = document.activeElement;
    // Focus the user moved elsewhere meanwhile stays there.
    if (active !== null && active !== document.body && active !== control) return;
    const usable = (element: HTMLElement) => element.isConnected && !element.matches(":disabled");
    const next = target?.() ?? (control.isConnected ? neighbourOf(control) : around.find(usable));
    next?.focus();
  });

  return useCallback((control, target) => {
    if (control === document.activeElement) pending.current = { control, target, around: candidatesAround(control) };
  }, []);
}

/**
 * For a control that its press disables while the operation it starts runs. The next control is no place for
 * the focus then: a second Enter would close the dialog, cancel, or type into a field the operation puts back.
 * So the focus rests on the operation's container (`FOCUS_REST`) until the user moves it.
 */
export function useFocusRestWhileRunning(): (control: HTMLElement) => void {
  const handOff = useFocusHandOff();
  return useCallback((control) => handOff(control, () => restingPlaceOf(control)), [handOff]);
}
