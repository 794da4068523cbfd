/**
 * Reads a number field's text for saving: rounded to whole (halves upward) and brought into [low, high]. An
 * empty text counts as 0; a text that is no number keeps the value the dialog opened with.
 */
export function readBounded(text: string, low: number, high: number, fallback: number): number {
  const value = Number(text);
  if (!Number.isFinite(value)) return fallback;
  return Math.min(high, Math.max(low, Math.round(value)));
}
