import type { UsageEntry } from "../storage";

/** Newest first by locale comparison of the stored times; equal times keep their stored order. */
export function sortUsageEntries(entries: readonly UsageEntry[]): UsageEntry[] {
  return [...entries].sort((a, b) => b.timestamp.localeCompare(a.timestamp));
}

export interface UsageTotals {
  count: number;
  done: number;
  failed: number;
  cost: number;
}

export function usageTotals(entries: readonly UsageEntry[]): UsageTotals {
  const done = entries.filter((entry) => entry.status === "done").length;
  const cost = entries.reduce((sum, entry) => sum + entry.estimatedCost, 0);
  return { count: entries.length, done, failed: entries.length - done, cost };
}

export function clipsAnalyzedLabel({ done, failed }: UsageTotals): string {
  return failed > 0 ? `clips analyzed · ${done} done, ${failed} failed` : "clips analyzed";
}
