// A loopback server for the built page, sending the app's security policy, with a stand-in for the shell's
// bridge loaded before the page's own module.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const distDir = path.resolve(here, "../dist");

export const CONTENT_SECURITY_POLICY = [
  "base-uri 'none'",
  "connect-src 'self'",
  "default-src 'self'",
  "font-src 'self' data:",
  "form-action 'none'",
  "frame-src 'none'",
  "img-src 'self' data: blob:",
  "object-src 'none'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
].join("; ");

const CONTENT_TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
};

const BRIDGE_PATH = "/e2e-bridge.js";

/**
 * Starts the server. `script` maps command names to `{ reply }` or `{ error }`; set it with `setScript` before
 * loading the page.
 */
export async function startPageServer() {
  let script = {};
  const standIn = await readFile(path.join(here, "stand-in-bridge.js"), "utf8");

  const server = createServer(async (request, response) => {
    const url = new URL(request.url ?? "/", "http://loopback");
    let pathname = decodeURIComponent(url.pathname);
    if (pathname === BRIDGE_PATH) {
      response.writeHead(200, { "Content-Type": CONTENT_TYPES[".js"], "Cache-Control": "no-store" });
      response.end(`window.__E2E_SCRIPT__ = ${JSON.stringify(script)};\n${standIn}`);
      return;
    }
    if (pathname === "/" || pathname === "") pathname = "/index.html";
    const file = path.resolve(distDir, `.${pathname}`);
    if (!file.startsWith(distDir + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    let body;
    try {
      body = await readFile(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const extension = path.extname(file);
    const headers = { "Content-Type": CONTENT_TYPES[extension] ?? "application/octet-stream", "Cache-Control": "no-store" };
    if (extension === ".html") {
      headers["Content-Security-Policy"] = CONTENT_SECURITY_POLICY;
      // A classic script in the head runs before the page's deferred module, as the shell's injected one does.
      body = Buffer.from(body.toString("utf8").replace("<head>", `<head>\n    <script src="${BRIDGE_PATH}"></script>`));
    }
    response.writeHead(200, headers);
    response.end(body);
  });

  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    setScript(next) {
      script = next;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
