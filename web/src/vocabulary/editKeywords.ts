import { trimWhiteSpace } from "../commands";

/**
 * Adds the typed keyword unless it is blank or already listed (case-sensitive). `clearInput` says whether the
 * input empties: it keeps a blank text, and empties after an add or a duplicate.
 */
export function addKeyword(keywords: readonly string[], typed: string): { keywords: string[]; clearInput: boolean } {
  const keyword = trimWhiteSpace(typed);
  if (keyword === "") return { keywords: [...keywords], clearInput: false };
  return { keywords: keywords.includes(keyword) ? [...keywords] : [...keywords, keyword], clearInput: true };
}

export function removeKeyword(keywords: readonly string[], keyword: string): string[] {
  return keywords.filter((entry) => entry !== keyword);
}
