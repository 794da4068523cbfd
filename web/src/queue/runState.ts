import { useSyncExternalStore } from "react";

// One analysis run at a time for the whole page. The flag lives here, outside any screen, so it keeps its value
// while the user is on another screen.
let running = false;
const listeners = new Set<() => void>();

export function isRunInProgress(): boolean {
  return running;
}

export function setRunInProgress(value: boolean): void {
  if (running === value) return;
  running = value;
  for (const listener of [...listeners]) listener();
}

export function subscribeRunInProgress(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useRunInProgress(): boolean {
  return useSyncExternalStore(subscribeRunInProgress, isRunInProgress);
}
