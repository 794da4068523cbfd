export * from "./commands";
export { errorText, DEFAULT_ERROR_FALLBACK } from "./errorText";
export { trimWhiteSpace } from "./text";
export type { DialogFilter, DragDropEvent, QuorvellaBridge } from "./bridge";
