// The desktop shell's page interface. This module is the only reader of the global that the shell defines.

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export type DragDropEvent =
  | { type: "enter" }
  | { type: "over" }
  | { type: "leave" }
  | { type: "drop"; paths: string[] };

export interface QuorvellaBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  openDialog(options: { multiple: boolean; filters: DialogFilter[] }): Promise<string | string[] | null>;
  saveDialog(options: { defaultPath: string; filters: DialogFilter[] }): Promise<string | null>;
  writeFile(path: string, bytes: Uint8Array): Promise<null>;
  writeTextFile(path: string, text: string): Promise<null>;
  onDragDrop(handler: (event: DragDropEvent) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __QUORVELLA_BRIDGE__?: QuorvellaBridge;
  }
}

export const BRIDGE_MISSING_TEXT = "The desktop shell's page interface is not available.";

/** Looked up at each call, so a page opened outside the shell fails its calls instead of its start. */
export function shellBridge(): QuorvellaBridge {
  const bridge = window.__QUORVELLA_BRIDGE__;
  if (!bridge) throw BRIDGE_MISSING_TEXT;
  return bridge;
}
