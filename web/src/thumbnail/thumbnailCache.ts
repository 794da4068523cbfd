import { errorText, videoThumbnail } from "../commands";

/** Image data URL, or null when the frame could not be made. */
export type ThumbnailRequest = Promise<string | null>;

export const THUMBNAIL_CACHE_LIMIT = 300;

/**
 * Host calls in flight at once. Asks beyond this wait here, where one whose view has gone can still be withdrawn,
 * rather than in the host's line; half the cores keeps a screenful coming while leaving tool slots to probes and
 * to an analysis run.
 */
export function thumbnailCallsAtOnce(cores: number | undefined): number {
  return Math.min(8, Math.max(2, Math.floor((cores || 4) / 2)));
}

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

/** The tool runner's message for a run it stopped: the frame may well come out when the host is less busy. */
const STOPPED_FOR_TIME = /^\S+ didn't finish within \d+ seconds and was stopped\.$/;

export function isStoppedForTime(failure: unknown): boolean {
  return STOPPED_FOR_TIME.test(errorText(failure));
}

export type ThumbnailFetch = (path: string, atSec: number, width: number) => Promise<string>;

export interface ThumbnailLoaderOptions {
  limit?: number;
  callsAtOnce?: number;
}

interface Entry {
  request: ThumbnailRequest;
  settle: (image: string | null) => void;
  start: () => void;
  /** Askers that may still withdraw; an ask without a signal holds the entry for good. */
  holders: number;
  held: boolean;
}

/**
 * A cache of requests keyed by path, time and width. Asks for one key share one host call, also while it is
 * pending; a failure is kept like an image, so that frame is not asked again while its entry stays, except a run
 * the host stopped for time, which the next ask tries again. The oldest entry leaves first once the limit is
 * passed; looking an entry up does not renew it.
 *
 * Calls are started in the order asked, a few at a time. An ask made with a signal is withdrawn when the signal
 * aborts before its call started and no other asker still wants that key.
 */
export function createThumbnailLoader(fetch: ThumbnailFetch, options: ThumbnailLoaderOptions = {}) {
  const limit = options.limit ?? THUMBNAIL_CACHE_LIMIT;
  const callsAtOnce = options.callsAtOnce ?? thumbnailCallsAtOnce(globalThis.navigator?.hardwareConcurrency);
  const cache = new Map<string, Entry>();
  const waiting = new Set<Entry>();
  let running = 0;

  function startWaiting() {
    for (const entry of waiting) {
      if (running >= callsAtOnce) return;
      waiting.delete(entry);
      entry.start();
    }
  }

  function begin(key: string, path: string, atSec: number, width: number): Entry {
    let settle!: (image: string | null) => void;
    const request: ThumbnailRequest = new Promise((resolve) => (settle = resolve));
    const entry: Entry = { request, settle, holders: 0, held: false, start: () => {} };
    entry.start = () => {
      running += 1;
      let call: Promise<string>;
      try {
        call = fetch(path, atSec, width);
      } catch (failure) {
        call = Promise.reject(failure);
      }
      call.then(
        (image) => finish(typeof image === "string" ? image : null),
        (failure) => {
          if (isStoppedForTime(failure) && cache.get(key) === entry) cache.delete(key);
          finish(null);
        },
      );
    };
    const finish = (image: string | null) => {
      running -= 1;
      entry.settle(image);
      startWaiting();
    };
    return entry;
  }

  function withdraw(key: string, entry: Entry) {
    entry.holders -= 1;
    if (entry.held || entry.holders > 0 || !waiting.has(entry)) return;
    waiting.delete(entry);
    if (cache.get(key) === entry) cache.delete(key);
  }

  return function load(path: string, atSec: number, width: number, signal?: AbortSignal): ThumbnailRequest {
    const key = thumbnailKey(path, atSec, width);
    let entry = cache.get(key);
    if (!entry) {
      entry = begin(key, path, atSec, width);
      cache.set(key, entry);
      if (cache.size > limit) {
        const oldest = cache.keys().next().value;
        if (oldest !== undefined) cache.delete(oldest);
      }
      waiting.add(entry);
    }
    if (!signal) {
      entry.held = true;
    } else {
      const asked = entry;
      asked.holders += 1;
      if (signal.aborted) withdraw(key, asked);
      else signal.addEventListener("abort", () => withdraw(key, asked), { once: true });
    }
    const request = entry.request;
    startWaiting();
    return request;
  };
}

/** The page-wide cache, kept for the life of the page. */
export const loadThumbnail = createThumbnailLoader(videoThumbnail);
