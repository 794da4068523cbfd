// Stands in for "fflate" inside the workbook writer. Its asynchronous zip hands large parts to a worker made
// from a blob: address, which the page's script policy refuses, so the export would never finish. Zipping on
// the page's own thread works for every size; the workbook is built only once a path is chosen.
import {
  zipSync,
  type AsyncTerminable,
  type AsyncZipOptions,
  type AsyncZippable,
  type FlateCallback,
  type FlateError,
  type Zippable,
} from "fflate/browser";

export * from "fflate/browser";

export function zip(data: AsyncZippable, cb: FlateCallback): AsyncTerminable;
export function zip(data: AsyncZippable, opts: AsyncZipOptions, cb: FlateCallback): AsyncTerminable;
export function zip(
  data: AsyncZippable,
  optsOrCallback: AsyncZipOptions | FlateCallback,
  maybeCallback?: FlateCallback,
): AsyncTerminable {
  const callback = typeof optsOrCallback === "function" ? optsOrCallback : maybeCallback!;
  const opts = typeof optsOrCallback === "function" ? {} : optsOrCallback;
  let archive: Uint8Array<ArrayBuffer>;
  try {
    archive = zipSync(data as Zippable, opts);
  } catch (error) {
    callback(error as FlateError, new Uint8Array());
    return () => {};
  }
  callback(null, archive);
  return () => {};
}
