// Screenshots of every screen and dialog at the window's smallest, starting and full-HD sizes, in Chromium.
// usage: node e2e/screenshots.mjs [output folder]   (after `npm run build`; the pictures are not kept in git)
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { launchBrowser } from "./browser.mjs";
import { startPageServer } from "./server.mjs";

export const WINDOW_SIZES = [
  [960, 640],
  [1200, 780],
  [1920, 1080],
];

const here = path.dirname(fileURLToPath(import.meta.url));
const output = path.resolve(process.argv[2] ?? path.join(here, "../screenshots"));
const PIXEL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

const tour = await readFile(path.join(here, "screen-tour.js"), "utf8");
const server = await startPageServer();
server.setScript({
  api_key_status: { reply: { claude: true, openai: false } },
  video_thumbnail: { reply: PIXEL },
  probe_video: { reply: { durationSec: 6, width: 640, height: 360 } },
});
const browser = await launchBrowser();
try {
  await mkdir(output, { recursive: true });
  const { page } = browser;
  await page.goto(server.url);
  await page.evaluate(tour);
  await page.evaluate((items) => {
    for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
  }, await page.evaluate(() => window.__SCREEN_TOUR__.storage("/home/user/Videos/harbour walk 1.mp4")));
  for (const [width, height] of WINDOW_SIZES) {
    await page.setViewportSize({ width, height });
    await page.goto(server.url);
    await page.waitForSelector(".queue-screen");
    await page.evaluate(tour);
    for (const stop of await page.evaluate(() => window.__SCREEN_TOUR__.stops)) {
      await page.evaluate((name) => window.__SCREEN_TOUR__.open(name), stop);
      const file = path.join(output, `chromium-${stop}-${width}x${height}.png`);
      await page.screenshot({ path: file });
      console.log(file);
    }
  }
  if (browser.problems.length) console.error(browser.problems.join("\n"));
} finally {
  await browser.close();
  await server.close();
}
