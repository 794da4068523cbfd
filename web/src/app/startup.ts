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

/** The key flags as last written, with the number of saves and deletes applied to them so far. */
export interface WrittenKeyFlags {
  flags: ApiKeyStatus;
  saves: number;
}

/**
 * The keyring answers in its own time, so a status call can answer after a save or delete that was applied
 * later and may have read the keyring before it. Its answer counts only when no save or delete was applied
 * since the call was made (`savesAtCall`); otherwise the flags that the save set stay.
 */
export function flagsAfterStatusAnswer(
  answer: ApiKeyStatus,
  savesAtCall: number,
  written: WrittenKeyFlags,
): ApiKeyStatus {
  return written.saves === savesAtCall ? answer : written.flags;
}
