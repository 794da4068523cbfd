import { PROVIDER_IDS, type ApiKeyStatus, type ProviderId } from "../commands";
import type { WrittenKeys } from "../keys";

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

/** The key flags as last set, with how many saves and deletes have written each provider's key so far. */
export interface KeyFlagsState {
  flags: ApiKeyStatus;
  writes: Readonly<Record<ProviderId, number>>;
}

export const INITIAL_KEY_FLAGS: KeyFlagsState = { flags: {}, writes: { claude: 0, openai: 0 } };

/** The flags a save or delete wrote laid over the current ones; a key it made no call for keeps its flag. */
export function afterKeyWrite(state: KeyFlagsState, written: WrittenKeys): KeyFlagsState {
  const flags = { ...state.flags };
  const writes = { ...state.writes };
  for (const provider of PROVIDER_IDS) {
    const flag = written[provider];
    if (flag === undefined) continue;
    flags[provider] = flag;
    writes[provider] += 1;
  }
  return { flags, writes };
}

/**
 * The keyring answers in its own time, so a status call can answer after a save or delete that was applied
 * later and may have read the keyring before it. Its answer counts for every key that nothing wrote since the
 * call was made (`writesAtCall`); a key written meanwhile keeps the flag that the write set.
 */
export function flagsAfterStatusAnswer(
  answer: ApiKeyStatus,
  writesAtCall: KeyFlagsState["writes"],
  state: KeyFlagsState,
): ApiKeyStatus {
  const flags: ApiKeyStatus = {};
  for (const provider of PROVIDER_IDS) {
    const flag = state.writes[provider] === writesAtCall[provider] ? answer[provider] : state.flags[provider];
    if (flag !== undefined) flags[provider] = flag;
  }
  return flags;
}
