// Measures the queue and review screens with a thousand clips in Chromium, against the built page.
// Usage: node e2e/queue-perf.mjs [clips] [rounds]. Prints the median and the spread of each figure.
// Every figure runs from the user's input (or the navigation) to the first frame painted after the change.
import { launchBrowser } from "./browser.mjs";
import { startPageServer } from "./server.mjs";

const CLIPS = Number(process.argv[2] ?? 1000);
const ROUNDS = Number(process.argv[3] ?? 5);
const PIXEL = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// Answers slow enough to overlap, as a busy host's would.
const HOST = {
  api_key_status: { reply: { claude: true, openai: true } },
  probe_video: { reply: { durationSec: 42, width: 3840, height: 2160 }, delayMs: 20, spreadMs: 2 },
  video_thumbnail: { reply: PIXEL, delayMs: 120 },
  extract_frames: { reply: ["/tmp/quorvella-frames-1/frame_001.jpg"], delayMs: 30 },
  read_gps: { reply: null },
  analyze_frames: { reply: { title: "Harbour at dusk", description: "Boats.", keywords: ["harbour"], locationGuess: null }, delayMs: 30 },
  cleanup_frames: { reply: null },
};

function clipRecords(count, status) {
  return Array.from({ length: count }, (_, i) => ({
    id: `1700000000000-${i.toString(36).padStart(6, "0")}`,
    filename: `C${String(i).padStart(4, "0")}.MP4`,
    path: `/home/ana/footage/card-${Math.floor(i / 100)}/C${String(i).padStart(4, "0")}.MP4`,
    durationSec: 12 + (i % 50),
    resolution: "3840x2160",
    status,
    ...(status === "done"
      ? { title: `Harbour at dusk, take ${i}`, description: "Boats in the harbour.", keywords: ["harbour", "boats", "dusk"] }
      : {}),
  }));
}

// In the page: resolves once the condition holds, after the frame that shows it has been painted.
const PAINTED_AFTER = `
  window.__paintedWhen = (condition) => new Promise((resolve) => {
    const check = () => {
      if (!condition()) return requestAnimationFrame(check);
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
    };
    check();
  });
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push([entry.startTime, entry.duration]);
  }).observe({ type: "longtask", buffered: true });
  window.__lastInput = 0;
  for (const type of ["click", "pointerdown", "keydown"]) {
    window.addEventListener(type, (event) => {
      if (event.isTrusted && type !== "click") window.__lastInput = event.timeStamp;
    }, true);
  }
`;

async function openPage(server, queue, { onboarded = true, navigate = true } = {}) {
  const browser = await launchBrowser();
  const { page } = browser;
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript(
    ({ text, onboardedFlag }) => {
      if (sessionStorage.getItem("perf-seeded")) return;
      sessionStorage.setItem("perf-seeded", "1");
      localStorage.setItem("clipvane:queue", text);
      if (onboardedFlag) localStorage.setItem("clipvane:onboarding-complete", "true");
    },
    { text: JSON.stringify(queue), onboardedFlag: onboarded },
  );
  await page.addInitScript(PAINTED_AFTER);
  if (navigate) await page.goto(server.url);
  return browser;
}

/**
 * Runs `action` under a trace and adds the main-thread processor time of the page's tasks meanwhile: on a busy
 * machine it moves far less than the wall-clock figures.
 */
async function traced(page, action) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Tracing.start", { categories: "toplevel,disabled-by-default-devtools.timeline", transferMode: "ReturnAsStream" });
  const result = await action();
  const complete = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.end");
  const { stream } = await complete;
  let text = "";
  for (;;) {
    const chunk = await cdp.send("IO.read", { handle: stream });
    text += chunk.data;
    if (chunk.eof) break;
  }
  await cdp.detach();
  const parsed = JSON.parse(text);
  const events = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  const mainThreads = new Set(
    events.filter((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain").map((e) => `${e.pid}:${e.tid}`),
  );
  const cpu = events
    .filter((e) => e.ph === "X" && e.name === "RunTask" && mainThreads.has(`${e.pid}:${e.tid}`))
    .reduce((sum, e) => sum + (e.tdur ?? 0) / 1000, 0);
  return { ...result, cpu };
}

/** The queue screen with every row drawn and the first thumbnails in. */
async function openFullQueue(server, status) {
  const browser = await openPage(server, clipRecords(CLIPS, status));
  await browser.page.locator(".queue-rows > .queue-row").nth(CLIPS - 1).waitFor();
  await browser.page.waitForTimeout(500);
  return browser;
}

const longestTaskSince = (page, since) =>
  page.evaluate((t) => Math.max(0, ...window.__longTasks.filter(([start]) => start >= t).map(([, d]) => d)), since);

/** Clicks with the real mouse and times input to the painted frame in which `condition` first holds. */
async function timedClick(page, locator, condition, arg) {
  await locator.scrollIntoViewIfNeeded();
  // Found before the trace starts: the driver's own search of a large page is no work of the page's.
  const target = await locator.elementHandle();
  await page.waitForTimeout(500);
  const waiting = page.evaluate(
    ([source, a]) => {
      const test = new Function("arg", `return (${source})(arg);`);
      return window.__paintedWhen(() => test(a)).then((painted) => ({ took: painted - window.__lastInput, at: window.__lastInput }));
    },
    [condition.toString(), arg],
  );
  const { took, at, cpu } = await traced(page, async () => {
    await target.click();
    return waiting;
  });
  return { took, cpu, longest: await longestTaskSince(page, at - 1) };
}

async function firstRender(server, count) {
  const browser = await openPage(server, clipRecords(count, "queued"), { navigate: false });
  const { page } = browser;
  const { screenful, took, cpu } = await traced(page, async () => {
    await page.goto(server.url);
    const [screenful, took] = await page.evaluate((n) => {
      const rows = () => document.querySelectorAll(".queue-rows > .queue-row").length;
      return Promise.all([window.__paintedWhen(() => rows() >= Math.min(n, 12)), window.__paintedWhen(() => rows() === n)]);
    }, count);
    return { screenful, took };
  });
  const longest = await longestTaskSince(page, 0);
  await browser.close();
  return { screenful, took, cpu, longest };
}

async function removeOne(server) {
  const browser = await openFullQueue(server, "queued");
  const { page } = browser;
  const row = page.locator(".queue-rows > .queue-row").nth(3);
  const name = await row.locator(".queue-clip-name").textContent();
  const result = await timedClick(
    page,
    row.getByRole("button", { name: `Remove ${name}` }),
    (n) => document.querySelectorAll(".queue-rows > .queue-row").length === n,
    CLIPS - 1,
  );
  await browser.close();
  return result;
}

async function reviewList(server) {
  const browser = await openFullQueue(server, "done");
  const { page } = browser;
  // A screenful of entries, then all of them.
  const screenful = await timedClick(
    page,
    page.locator(".sidebar").getByRole("button", { name: /^Review/ }),
    () => document.querySelectorAll(".review-list > .review-list-item").length >= 12,
  );
  const all = await page.evaluate(
    (n) => window.__paintedWhen(() => document.querySelectorAll(".review-list > .review-list-item").length === n),
    CLIPS,
  );
  const result = { screenful: screenful.took, took: all - (await page.evaluate(() => window.__lastInput)) };
  result.cpu = screenful.cpu;
  result.longest = await longestTaskSince(page, await page.evaluate(() => window.__lastInput - 1));
  await browser.close();
  return result;
}

async function typeInReview(server) {
  const browser = await openPage(server, clipRecords(CLIPS, "done"));
  const { page } = browser;
  await page.locator(".sidebar").getByRole("button", { name: /^Review/ }).click();
  await page.locator(".review-list > .review-list-item").nth(CLIPS - 1).waitFor();
  await page.locator("#review-title").focus();
  await page.waitForTimeout(500);
  const waiting = page.evaluate(() =>
    window.__paintedWhen(() => document.querySelector(".review-list-title").textContent.endsWith("!")).then((painted) => ({
      took: painted - window.__lastInput,
      at: window.__lastInput,
    })),
  );
  const { took, at, cpu } = await traced(page, async () => {
    await page.keyboard.press("End");
    await page.keyboard.type("!");
    return waiting;
  });
  const longest = await longestTaskSince(page, at - 1);
  await browser.close();
  return { took, cpu, longest };
}

async function startRun(server) {
  const browser = await openFullQueue(server, "queued");
  const { page } = browser;
  const result = await timedClick(
    page,
    page.getByRole("button", { name: "Start analysis" }),
    () => document.querySelector(".queue-row-active") !== null,
  );
  // Each clip of the run writes the queue twice: the page's work for five clips, per clip.
  const since = await page.evaluate(() => performance.now());
  // The run button reads "Analyzing k of n".
  const position = () => Number(/Analyzing (\d+)/.exec(document.querySelector(".screen-header .btn-primary").textContent)?.[1]);
  const { cpu, from, to } = await traced(page, async () => {
    const from = await page.evaluate(position);
    await page.waitForFunction(
      (f) => Number(/Analyzing (\d+)/.exec(document.querySelector(".screen-header .btn-primary").textContent)?.[1]) >= f + 5,
      from,
      { timeout: 120_000 },
    );
    return { from, to: await page.evaluate(position) };
  });
  result.cpuPerRunClip = cpu / (to - from);
  result.runLongest = await longestTaskSince(page, since);
  await browser.close();
  return result;
}

async function scrollThrough(server) {
  const browser = await openFullQueue(server, "queued");
  const { page } = browser;
  const since = await page.evaluate(() => performance.now());
  const { frames, cpu } = await traced(page, async () => ({ frames: await flick(page) }));
  // The thumbnails of the rows passed on the way, asked for or not.
  await page.waitForTimeout(2000);
  const asked = await page.evaluate(() => window.__E2E__.calls.filter((c) => c.name === "video_thumbnail").length);
  const longest = await longestTaskSince(page, since);
  await browser.close();
  frames.sort((a, b) => a - b);
  return { took: frames[Math.floor(frames.length / 2)], worstFrame: frames[frames.length - 1], cpu, longest, asked };
}

function flick(page) {
  // Ten rows a frame from top to bottom, as a fast scroll-wheel flick does.
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const rows = document.querySelector(".queue-rows");
        const gaps = [];
        let last = performance.now();
        const step = (now) => {
          gaps.push(now - last);
          last = now;
          if (rows.scrollTop + rows.clientHeight >= rows.scrollHeight) return resolve(gaps.slice(1));
          rows.scrollTop += 540;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
  );
}

async function addByDrop(server) {
  const browser = await openPage(server, []);
  const { page } = browser;
  await page.waitForFunction(() => window.__E2E__.dragHandlers.length === 1);
  const { started, probed, cpu } = await traced(page, async () => {
    const started = await page.evaluate((n) => {
      const paths = Array.from({ length: n }, (_, i) => `/home/ana/footage/C${String(i).padStart(4, "0")}.MP4`);
      const t = performance.now();
      window.__E2E__.dragHandlers.forEach((handler) => handler({ type: "drop", paths }));
      return t;
    }, CLIPS);
    const probed = await page.evaluate(() =>
      window.__paintedWhen(() => {
        const cells = document.querySelectorAll(".queue-rows > .queue-row > .queue-meta:nth-child(2)");
        return cells.length > 0 && [...cells].every((cell) => cell.textContent === "0:42");
      }),
    );
    return { started, probed };
  });
  const longest = await longestTaskSince(page, started - 1);
  await browser.close();
  return { took: probed - started, cpu, longest };
}

function summary(label, results) {
  const line = [label];
  for (const field of Object.keys(results[0])) {
    const values = results.map((r) => r[field]).sort((a, b) => a - b);
    const median = values[Math.floor(values.length / 2)];
    line.push(`${field} ${median.toFixed(0)} (${values[0].toFixed(0)}-${values[values.length - 1].toFixed(0)})`);
  }
  console.log(line.join("  "));
}

const server = await startPageServer();
server.setScript(HOST);
const only = process.env.PERF_ONLY?.split(",");
const cases = [
  ["first render, 1 clip (ms from navigation)", () => firstRender(server, 1)],
  [`first render, ${CLIPS} clips (ms from navigation)`, () => firstRender(server, CLIPS)],
  ["remove one clip", () => removeOne(server)],
  ["open the review list", () => reviewList(server)],
  ["type a letter in the review title", () => typeInReview(server)],
  ["start a run", () => startRun(server)],
  ["scroll top to bottom (median frame)", () => scrollThrough(server)],
  [`drop ${CLIPS} clips until every probe shows`, () => addByDrop(server)],
];
try {
  for (const [label, measure] of cases) {
    if (only && !only.some((word) => label.includes(word))) continue;
    const results = [];
    for (let i = 0; i < ROUNDS; i += 1) results.push(await measure());
    summary(label, results);
  }
} finally {
  await server.close();
}
