import type { ProviderId } from "../commands";

/** The beginning every key of the vendor shares. */
export const KEY_PLACEHOLDERS: Readonly<Record<ProviderId, string>> = {
  claude: "sk-ant-…",
  openai: "sk-…",
};
