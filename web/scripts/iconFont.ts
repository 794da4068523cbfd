// Build step: checks that the page uses exactly the icons of PAGE_ICONS, then cuts the Tabler icon font down to
// them with fontTools' pyftsubset (Debian: fonttools, python3-brotli) as one WOFF2 file with its stylesheet, in
// assets/generated/. Both are remade only when the list, the source font or this step changes.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";
import {
  PAGE_ICONS,
  codePointsOf,
  iconContractProblems,
  iconStylesheet,
  isPageSource,
  tablerCodePoints,
  type SourceFile,
} from "./iconContract";

const webFolder = fileURLToPath(new URL("..", import.meta.url));
const tablerFolder = path.join(webFolder, "node_modules/@tabler/icons-webfont/dist");
const outputFolder = path.join(webFolder, "assets/generated");
const FONT_FILE = "tabler-icons.woff2";
const STYLESHEET_FILE = "tabler-icons.css";
const STAMP_FILE = "source.sha256";

function pageSources(): SourceFile[] {
  const files = readdirSync(path.join(webFolder, "src"), { recursive: true, encoding: "utf8" })
    .map((name) => path.posix.join("src", name.split(path.sep).join("/")))
    .filter(isPageSource)
    .sort();
  return files.map((file) => ({ path: file, text: readFileSync(path.join(webFolder, file), "utf8") }));
}

function run(tool: string, args: string[]): string {
  try {
    return execFileSync(tool, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    const failure = error as NodeJS.ErrnoException & { stderr?: string };
    if (failure.code === "ENOENT") {
      throw new Error(`${tool} was not found: install Debian's fonttools and python3-brotli (scripts/install-packages).`);
    }
    throw new Error(`${tool} failed: ${failure.stderr?.trim() || failure.message}`);
  }
}

function cmapCodePoints(fontPath: string): Set<number> {
  const dump = run("ttx", ["-q", "-t", "cmap", "-o", "-", fontPath]);
  return new Set(Array.from(dump.matchAll(/<map code="0x([0-9a-f]+)"/g), (match) => Number.parseInt(match[1], 16)));
}

function cutFont(sourceFont: string, points: number[]): Buffer {
  const work = mkdtempSync(path.join(tmpdir(), "icon-font-"));
  try {
    const output = path.join(work, FONT_FILE);
    const unicodes = points.map((point) => `U+${point.toString(16)}`).join(",");
    run("pyftsubset", [sourceFont, `--unicodes=${unicodes}`, "--flavor=woff2", "--layout-features=", `--output-file=${output}`]);
    const present = cmapCodePoints(output);
    const missing = PAGE_ICONS.filter((_, index) => !present.has(points[index]));
    if (missing.length) throw new Error(`The cut icon font lacks the glyphs of: ${missing.join(", ")}.`);
    return readFileSync(output);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

function writeIfChanged(file: string, content: string | Buffer): void {
  if (existsSync(file) && readFileSync(file).equals(Buffer.from(content))) return;
  writeFileSync(file, content);
}

/** Checks the page's icon use and makes the cut font; throws with the reason when either fails. */
export function makeIconFont(): void {
  const problems = iconContractProblems(pageSources(), PAGE_ICONS);
  if (problems.length) throw new Error(`The page's icons and the cut icon font disagree:\n${problems.join("\n")}`);

  const sourceFont = path.join(tablerFolder, "fonts/tabler-icons.ttf");
  const codePoints = tablerCodePoints(readFileSync(path.join(tablerFolder, "tabler-icons.css"), "utf8"));
  const { points, unknown } = codePointsOf(PAGE_ICONS, codePoints);
  if (unknown.length) throw new Error(`Tabler Icons has no icon named: ${unknown.join(", ")}.`);

  const stylesheet = iconStylesheet(PAGE_ICONS, codePoints, FONT_FILE);
  const stamp = createHash("sha256")
    .update(readFileSync(sourceFont))
    .update(stylesheet)
    .update(readFileSync(fileURLToPath(import.meta.url)))
    .digest("hex");
  const stampPath = path.join(outputFolder, STAMP_FILE);
  const fontPath = path.join(outputFolder, FONT_FILE);
  if (existsSync(fontPath) && existsSync(stampPath) && readFileSync(stampPath, "utf8") === stamp) return;

  const font = cutFont(sourceFont, points);
  mkdirSync(outputFolder, { recursive: true });
  writeIfChanged(fontPath, font);
  writeIfChanged(path.join(outputFolder, STYLESHEET_FILE), stylesheet);
  writeFileSync(stampPath, stamp);
}

/** Runs makeIconFont before Vite reads the stylesheets; the page's unit tests need neither. */
export function iconFont(): Plugin {
  return {
    name: "quorvella-icon-font",
    apply: (_, env) => env.mode !== "test",
    buildStart() {
      try {
        makeIconFont();
      } catch (error) {
        this.error((error as Error).message);
      }
    },
  };
}
