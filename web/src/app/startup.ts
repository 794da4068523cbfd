import type { ApiKeyStatus } from "../commands";

/** What the start-up does once the key-status call has settled. */
export type StartupDecision = "show-onboarding" | "mark-complete" | "nothing";

/**
 * The onboarding shows only when its flag is unset and no stored key is known; a start that finds a key sets
 * the flag instead. `status` is null when the status call failed.
 */
export function decideOnboarding(flagSet: boolean, status: ApiKeyStatus | null): StartupDecision {
  if (flagSet) return "nothing";
  if (status !== null && (status.claude === true || status.openai === true)) return "mark-complete";
  return "show-onboarding";
}
