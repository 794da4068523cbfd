import type { Plugin } from "vite";

/** The built font files the first screen draws with: the text faces at 400, 500 and 600 and the icons. */
export const FIRST_SCREEN_FONTS = /^assets\/(geist-sans-latin-(400|500|600)-normal|tabler-icons)-[\w-]+\.woff2$/;

/**
 * Adds a preload link to the document for each built font file whose name matches: those fonts are then fetched
 * beside the script instead of after the first layout, so the first frame is laid out once, in its own fonts.
 */
export function preloadFonts(fileName: RegExp): Plugin {
  return {
    name: "quorvella-preload-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const fonts = Object.keys(context.bundle ?? {})
          .filter((file) => fileName.test(file))
          .sort();
        return fonts.map((file) => ({
          tag: "link",
          attrs: { rel: "preload", as: "font", type: "font/woff2", crossorigin: true, href: `./${file}` },
          injectTo: "head" as const,
        }));
      },
    },
  };
}
