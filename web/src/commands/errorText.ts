export const DEFAULT_ERROR_FALLBACK = "Something went wrong.";

/** The page's one rule for turning a failure into the text it shows. Host failures arrive as texts. */
export function errorText(error: unknown, fallback: string = DEFAULT_ERROR_FALLBACK): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  try {
    const json: string | undefined = JSON.stringify(error);
    return json === undefined ? fallback : json;
  } catch {
    return fallback;
  }
}
