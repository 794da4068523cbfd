export { SettingsDialog } from "./SettingsDialog";
export { readBounded } from "./readBounded";
