// Runs the browser tests against the built page.
import { run } from "node:test";
import { tap } from "node:test/reporters";
import { existsSync, readdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import path from "node:path";

const here = path.dirname(fileURLToPath(import.meta.url));
if (!existsSync(path.join(here, "../dist/index.html"))) {
  console.error("No built page in web/dist: run `npm run build` first.");
  process.exit(1);
}
const files = readdirSync(here)
  .filter((name) => name.endsWith(".e2e.mjs"))
  .map((name) => path.join(here, name));

const stream = run({ files, concurrency: 1 });
stream.on("test:fail", () => {
  process.exitCode = 1;
});
stream.compose(tap).pipe(process.stdout);
