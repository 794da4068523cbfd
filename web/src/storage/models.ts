export type ModelKey =
  | "claude-haiku"
  | "claude-sonnet"
  | "claude-opus"
  | "gpt-6-luna"
  | "gpt-6-sol"
  | "gpt-4o";

/** Menu order. */
export const MODEL_KEYS: readonly ModelKey[] = [
  "claude-haiku",
  "claude-sonnet",
  "claude-opus",
  "gpt-6-luna",
  "gpt-6-sol",
  "gpt-4o",
];

export const MODEL_SHORT_NAMES: Readonly<Record<ModelKey, string>> = {
  "claude-haiku": "Claude Haiku",
  "claude-sonnet": "Claude Sonnet",
  "claude-opus": "Claude Opus",
  "gpt-6-luna": "GPT-6 Luna",
  "gpt-6-sol": "GPT-6 Sol",
  "gpt-4o": "GPT-4o",
};

export const MODEL_LONG_NAMES: Readonly<Record<ModelKey, string>> = {
  "claude-haiku": "Claude Haiku (fast, cheap)",
  "claude-sonnet": "Claude Sonnet (higher quality)",
  "claude-opus": "Claude Opus (highest quality)",
  "gpt-6-luna": "GPT-6 Luna (fast, cheap)",
  "gpt-6-sol": "GPT-6 Sol (higher quality)",
  "gpt-4o": "GPT-4o",
};

/** Any key outside the OpenAI three, also an unknown one, counts as Claude's. */
export function isOpenAiModel(model: string): boolean {
  return model === "gpt-4o" || model === "gpt-6-sol" || model === "gpt-6-luna";
}

export function isModelKey(value: unknown): value is ModelKey {
  return typeof value === "string" && (MODEL_KEYS as readonly string[]).includes(value);
}
