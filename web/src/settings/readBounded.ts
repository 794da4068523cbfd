/**
 * Reads a number field's text for saving: rounded to whole (halves upward) and brought into [low, high]. An
 * empty text counts as 0; a text that is no number (or null, for a field that reports one) keeps the value the
 * dialog opened with.
 */
export function readBounded(text: string | null, low: number, high: number, fallback: number): number {
  const value = text === null ? Number.NaN : Number(text);
  if (!Number.isFinite(value)) return fallback;
  return Math.min(high, Math.max(low, Math.round(value)));
}
