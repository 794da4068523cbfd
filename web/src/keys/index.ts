export { ApiKeysDialog } from "./ApiKeysDialog";
export { KEY_PLACEHOLDERS } from "./keyPlaceholders";
export type { WrittenKeys } from "./planKeySave";
