export { ApiKeysDialog } from "./ApiKeysDialog";
export { KEY_PLACEHOLDERS } from "./keyPlaceholders";
