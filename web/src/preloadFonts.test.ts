import type { IndexHtmlTransformContext, IndexHtmlTransformHook } from "vite";
import { FIRST_SCREEN_FONTS, preloadFonts } from "../scripts/preloadFonts";

function linksFor(files: string[], pattern: RegExp) {
  const hook = preloadFonts(pattern).transformIndexHtml as { handler: IndexHtmlTransformHook };
  const bundle = Object.fromEntries(files.map((file) => [file, {}]));
  const context = { bundle } as unknown as IndexHtmlTransformContext;
  return hook.handler.call(undefined as never, "", context);
}

describe("preloadFonts", () => {
  it("preloads the first screen's faces, in a fixed order, and nothing else", () => {
    const links = linksFor(
      [
        "assets/tabler-icons-DNqYGtfm.woff2",
        "assets/geist-sans-latin-600-normal-DFOURf8L.woff2",
        "assets/geist-mono-latin-400-normal-DTRLJnHl.woff2",
        "assets/geist-sans-latin-400-normal-gapTbOY8.woff2",
        "assets/geist-sans-latin-500-normal-uokXdC-Q.woff2",
        "assets/index-C9Uqppw3.css",
        "assets/index-DOmfcj0b.js",
      ],
      FIRST_SCREEN_FONTS,
    );
    expect(links).toEqual(
      [
        "assets/geist-sans-latin-400-normal-gapTbOY8.woff2",
        "assets/geist-sans-latin-500-normal-uokXdC-Q.woff2",
        "assets/geist-sans-latin-600-normal-DFOURf8L.woff2",
        "assets/tabler-icons-DNqYGtfm.woff2",
      ].map((file) => ({
        tag: "link",
        // Without crossorigin the preload would not match the stylesheet's font fetch and load twice.
        attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: true, href: `./${file}` },
        injectTo: "head",
      })),
    );
  });

  it("adds nothing when no file matches", () => {
    expect(linksFor(["assets/index-DOmfcj0b.js"], FIRST_SCREEN_FONTS)).toEqual([]);
  });
});
