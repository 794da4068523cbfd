type VisibilityListener = (visible: boolean) => void;

/** Whether the page can tell what is on screen; where it cannot, everything counts as shown. */
export function canWatchVisibility(): boolean {
  return typeof IntersectionObserver !== "undefined";
}

// One observer serves every view: a thousand rows would otherwise mean a thousand observers.
let observer: IntersectionObserver | null = null;
const listeners = new Map<Element, VisibilityListener>();

/** Calls `onChange` whenever the element comes into sight or leaves it; gives the function that stops watching. */
export function watchVisibility(element: Element, onChange: VisibilityListener): () => void {
  if (!canWatchVisibility()) {
    onChange(true);
    return () => {};
  }
  observer ??= new IntersectionObserver((entries) => {
    for (const entry of entries) listeners.get(entry.target)?.(entry.isIntersecting);
  });
  listeners.set(element, onChange);
  observer.observe(element);
  return () => {
    listeners.delete(element);
    observer?.unobserve(element);
  };
}
