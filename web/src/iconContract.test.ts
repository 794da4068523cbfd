import tablerStylesheet from "@tabler/icons-webfont/dist/tabler-icons.css?raw";
import {
  PAGE_ICONS,
  codePointsOf,
  iconContractProblems,
  iconStylesheet,
  iconsUsedIn,
  isPageSource,
  tablerCodePoints,
} from "../scripts/iconContract";

const pageFiles = import.meta.glob<string>("./**/*.{ts,tsx}", { query: "?raw", import: "default", eager: true });

describe("the page's icons against the cut icon font", () => {
  it("every icon class the page uses is shipped, and every shipped icon is used", () => {
    const sources = Object.entries(pageFiles)
      .map(([file, text]) => ({ path: `src/${file.slice(2)}`, text }))
      .filter((source) => isPageSource(source.path));
    expect(sources.length).toBeGreaterThan(0);
    expect(iconContractProblems(sources, PAGE_ICONS)).toEqual([]);
  });

  it("every shipped icon has a glyph in Tabler Icons", () => {
    expect(codePointsOf(PAGE_ICONS, tablerCodePoints(tablerStylesheet)).unknown).toEqual([]);
  });
});

describe("iconsUsedIn", () => {
  it.each([
    ["a literal class", `<i className="ti ti-alert-circle" />`, ["alert-circle"], false],
    ["classes in a table of states", `{ valid: "ti ti-circle-check", invalid: "ti ti-circle-x x" }`, ["circle-check", "circle-x"], false],
    ["a class built from icon props", 'className={`ti ti-${icon}`} <Item icon="list" /> <Item icon="stack-2" />', ["list", "stack-2"], false],
    ["a class built from an object's icon field", 'className={`ti ti-${item.icon}`} const items = [{ icon: "key" }]', ["key"], false],
    ["a built class whose names cannot be traced", 'className={`ti ti-${name}`}', [], true],
    ["words that merely contain ti-", `"multi-select" and "anti-alias"`, [], false],
    ["icon props without a built class", `<Row icon="flag" />`, [], false],
  ])("%s", (_, text, names, untraced) => {
    expect(iconsUsedIn(text)).toEqual({ names, untraced });
  });
});

describe("iconContractProblems", () => {
  const shipped = ["x", "plus"];
  it.each([
    ["agreement", [{ path: "src/a.tsx", text: `"ti ti-x" "ti ti-plus"` }], []],
    [
      "a used icon the font lacks",
      [
        { path: "src/a.tsx", text: `"ti ti-x" "ti ti-plus" "ti ti-settings"` },
        { path: "src/b.tsx", text: `"ti ti-settings"` },
      ],
      ["ti-settings (used in src/a.tsx, src/b.tsx) is not in the cut icon font: add it to PAGE_ICONS."],
    ],
    [
      "a shipped icon nothing uses",
      [{ path: "src/a.tsx", text: `"ti ti-x"` }],
      ["ti-plus is shipped but the page no longer uses it: drop it from PAGE_ICONS."],
    ],
    [
      "an untraceable built class",
      [{ path: "src/a.tsx", text: '"ti ti-x ti-plus" `ti ti-${name}`' }],
      ['src/a.tsx builds an icon class at run time, but no icon="name" value for it was found.'],
    ],
  ])("%s", (_, sources, problems) => {
    expect(iconContractProblems(sources, shipped)).toEqual(problems);
  });

  it.each([
    ["src/app/Sidebar.tsx", true],
    ["src/app/Sidebar.test.tsx", false],
    ["src/testing/fakeBridge.ts", false],
    ["src/testSetup.ts", false],
    ["src/globals.d.ts", true],
    ["src/styles.css", false],
  ])("%s counts as page code: %s", (path, expected) => {
    expect(isPageSource(path)).toBe(expected);
  });
});

describe("the cut font's stylesheet", () => {
  const points = tablerCodePoints(tablerStylesheet);

  it("reads names and code points from the Tabler stylesheet", () => {
    expect(points.get("x")).toBe(0xeb55);
    expect(points.get("loader-2")).toBe(0xf226);
    expect(points.size).toBeGreaterThan(5000);
  });

  it("names each unknown icon", () => {
    expect(codePointsOf(["x", "no-such-icon", "list"], points)).toEqual({
      points: [0xeb55, 0xeb6b],
      unknown: ["no-such-icon"],
    });
  });

  it("declares one WOFF2 face and exactly one class per shipped icon", () => {
    const css = iconStylesheet(PAGE_ICONS, points, "tabler-icons.woff2");
    expect(css.match(/@font-face/g)).toHaveLength(1);
    expect(css).toContain('src: url("./tabler-icons.woff2") format("woff2");');
    expect(css).not.toMatch(/\.woff"|\.ttf/);
    const classes = Array.from(css.matchAll(/\.ti-([a-z0-9-]+):before \{\n {2}content: "\\([0-9a-f]+)";/g), (m) => [
      m[1],
      Number.parseInt(m[2], 16),
    ]);
    expect(classes).toEqual(PAGE_ICONS.map((name) => [name, points.get(name)]));
  });
});
