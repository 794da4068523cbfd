import { videoThumbnail } from "../commands";

/** Image data URL, or null when the frame could not be made. */
export type ThumbnailRequest = Promise<string | null>;

export const THUMBNAIL_CACHE_LIMIT = 300;

/** Times that round to the same hundredth of a second share one image. */
export function thumbnailKey(path: string, atSec: number, width: number): string {
  // toFixed rounds from the number's exact value, an exact half upward.
  return `${path}|${atSec.toFixed(2)}|${width}`;
}

/** The frame shown for a clip: a fifth into it, but never later than 5 s; none while the duration is unknown. */
export function defaultThumbnailTime(durationSec: number | null | undefined): number | null {
  if (durationSec === null || durationSec === undefined) return null;
  return Math.min(durationSec * 0.2, 5);
}

export type ThumbnailFetch = (path: string, atSec: number, width: number) => Promise<string>;

/**
 * A cache of requests keyed by path, time and width. Asks for one key share one host call, also while it is
 * pending; failures are kept like images, so a frame that failed is not asked again while its entry stays.
 * The oldest entry leaves first once the limit is passed; looking an entry up does not renew it.
 */
export function createThumbnailLoader(fetch: ThumbnailFetch, limit: number = THUMBNAIL_CACHE_LIMIT) {
  const cache = new Map<string, ThumbnailRequest>();
  return function load(path: string, atSec: number, width: number): ThumbnailRequest {
    const key = thumbnailKey(path, atSec, width);
    const known = cache.get(key);
    if (known) return known;
    let request: ThumbnailRequest;
    try {
      request = fetch(path, atSec, width).then(
        (image) => (typeof image === "string" ? image : null),
        () => null,
      );
    } catch {
      request = Promise.resolve(null);
    }
    cache.set(key, request);
    if (cache.size > limit) {
      const oldest = cache.keys().next().value;
      if (oldest !== undefined) cache.delete(oldest);
    }
    return request;
  };
}

/** The page-wide cache, kept for the life of the page. */
export const loadThumbnail = createThumbnailLoader(videoThumbnail);
