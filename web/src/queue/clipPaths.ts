import { newRecordId, type ClipRecord } from "../storage";

export const VIDEO_EXTENSIONS = ["mp4", "mov", "mkv", "avi", "mxf"] as const;

/** A path that ends with one of the video extensions, in any case. */
export const videoExtensionPattern = /\.(?:mp4|mov|mkv|avi|mxf)$/i;

/** The text after the last "/" or "\", or the whole path when it holds neither. */
export function fileNameOf(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return path.slice(cut + 1);
}

/** New queued records for the paths that are videos, in the order given; the same path may come twice. */
export function clipsFromPaths(paths: readonly string[]): ClipRecord[] {
  return paths
    .filter((path) => videoExtensionPattern.test(path))
    .map((path) => ({
      id: newRecordId(),
      filename: fileNameOf(path),
      path,
      durationSec: null,
      resolution: null,
      status: "queued",
    }));
}
