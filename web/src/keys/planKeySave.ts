import { trimWhiteSpace } from "../commands";

export type KeyRowPlan =
  | { action: "save"; key: string; flag: true }
  | { action: "delete"; flag: false }
  | { action: "keep"; flag: boolean };

/** What Save does for one provider's row: a typed key wins over a removal mark. */
export function planKeyRow(text: string, removed: boolean, stored: boolean | undefined): KeyRowPlan {
  const key = trimWhiteSpace(text);
  if (key !== "") return { action: "save", key, flag: true };
  if (removed && stored === true) return { action: "delete", flag: false };
  return { action: "keep", flag: stored === true };
}
