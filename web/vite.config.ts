/// <reference types="vitest/config" />
import { readFileSync } from "node:fs";
import { dirname } from "node:path";
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig, searchForWorkspaceRoot } from "vite";
import { iconFont } from "./scripts/iconFont";
import { FIRST_SCREEN_FONTS, preloadFonts } from "./scripts/preloadFonts";
import { projectVersion } from "./scripts/projectVersion";

const supportMailbox = readFileSync(
  fileURLToPath(new URL("../config/support-mailbox.txt", import.meta.url)),
  "utf8",
).trim();

// The one version of the project, which the host takes from the same line.
const cmakeLists = fileURLToPath(new URL("../CMakeLists.txt", import.meta.url));
const appVersion = projectVersion(readFileSync(cmakeLists, "utf8"));

export default defineConfig({
  plugins: [
    iconFont(),
    react(),
    preloadFonts(FIRST_SCREEN_FONTS),
  ],
  resolve: {
    // The workbook writer zips through this stand-in, which never starts a worker (see the file).
    alias: [{ find: /^fflate$/, replacement: fileURLToPath(new URL("./src/export/syncZip.ts", import.meta.url)) }],
  },
  // The shell serves the build from its own scheme; relative addresses keep it independent of the origin.
  base: "./",
  define: {
    __SUPPORT_MAILBOX__: JSON.stringify(supportMailbox),
    __APP_VERSION__: JSON.stringify(appVersion),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Inlined assets would become data: addresses; keep every asset a file of its own.
    assetsInlineLimit: 0,
    // No source maps: the shell embeds every file of the build.
    sourcemap: false,
  },
  // The version test reads the top CMakeLists.txt, outside this folder; only the tests may.
  ...(process.env.VITEST
    ? { server: { fs: { allow: [searchForWorkspaceRoot(process.cwd()), dirname(cmakeLists)] } } }
    : {}),
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./src/testSetup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    // The icon tests read the Tabler stylesheet as text; other stylesheets stay empty in tests.
    css: { include: [/tabler-icons\.css/] },
  },
});
