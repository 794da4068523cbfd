import { appVersion } from "../ui/appInfo";
import { trimWhiteSpace } from "../commands";
import { MODEL_SHORT_NAMES, isModelKey, loadUsageLog, type ClipRecord } from "../storage";

export const reportReasons = [
  "Offensive or inappropriate",
  "Harmful or unsafe",
  "Inaccurate or misleading",
  "Something else",
] as const;

export type ReportReason = (typeof reportReasons)[number];

export const reportSubject = "Quorvella: AI content report";

/** Characters of the body's URI-component encoding that the e-mail link may hold. */
export const emailBodyLimit = 1800;

export const CUT_OFF_NOTE = "\n\n(Cut off to fit in an email.)";

const CUT_STEP = 20;

export function buildReportBody(clip: ClipRecord, reason: string, details: string, model: string | null): string {
  const trimmedDetails = trimWhiteSpace(details);
  return [
    `Reason: ${reason}`,
    `Details: ${trimmedDetails === "" ? "(none)" : trimmedDetails}`,
    "",
    "Generated content",
    `Title: ${clip.title ?? ""}`,
    `Description: ${clip.description ?? ""}`,
    `Location: ${clip.location ?? ""}`,
    `Keywords: ${(clip.keywords ?? []).join(", ")}`,
    "",
    `Model: ${model ?? "Unknown"}`,
    `Quorvella version: ${appVersion}`,
  ].join("\n");
}

const UNESCAPED = /[A-Za-z0-9\-_.!~*'()]/;

/**
 * The length that URI-component encoding gives one code point: 1 for the characters it leaves alone, else three
 * per UTF-8 byte. A lone surrogate, which the encoder refuses, counts as the replacement character it becomes.
 */
function encodedPointLength(point: string): number {
  if (point.length === 1 && UNESCAPED.test(point)) return 1;
  const code = point.codePointAt(0)!;
  if (code < 0x80) return 3;
  if (code < 0x800) return 6;
  if (code >= 0x10000) return 12;
  return 9;
}

/** What encodeURIComponent(text).length gives, without throwing on a lone surrogate. */
export function encodedLength(text: string): number {
  let length = 0;
  for (const point of text) length += encodedPointLength(point);
  return length;
}

/** The body cut, 20 code points at a time, with a note appended, until its encoding fits the e-mail link. */
export function fitReportForEmail(body: string): string {
  if (encodedLength(body) <= emailBodyLimit) return body;
  const budget = emailBodyLimit - encodedLength(CUT_OFF_NOTE);
  const points = Array.from(body);
  const prefixLengths = [0];
  for (const point of points) prefixLengths.push(prefixLengths[prefixLengths.length - 1] + encodedPointLength(point));
  let kept = points.length;
  while (prefixLengths[kept] > budget) kept = Math.max(0, kept - CUT_STEP);
  return points.slice(0, kept).join("") + CUT_OFF_NOTE;
}

/** The short name of the model behind the newest finished analysis of a file name, from the usage log. */
export function reportModelName(filename: string): string | null {
  const log = loadUsageLog();
  for (let i = log.length - 1; i >= 0; i--) {
    const entry = log[i];
    if (entry.filename !== filename || entry.status !== "done") continue;
    return isModelKey(entry.provider) ? MODEL_SHORT_NAMES[entry.provider] : null;
  }
  return null;
}
