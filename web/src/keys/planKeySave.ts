import { trimWhiteSpace, type ProviderId } from "../commands";

export type KeyRowPlan =
  | { action: "save"; key: string; flag: true }
  | { action: "delete"; flag: false }
  | { action: "keep" };

/** The flags of the keys a save wrote; a provider it made no call for is left out and keeps its flag. */
export type WrittenKeys = Partial<Record<ProviderId, boolean>>;

/** What Save does for one provider's row: a typed key wins over a removal mark. */
export function planKeyRow(text: string, removed: boolean, stored: boolean | undefined): KeyRowPlan {
  const key = trimWhiteSpace(text);
  if (key !== "") return { action: "save", key, flag: true };
  if (removed && stored === true) return { action: "delete", flag: false };
  return { action: "keep" };
}
