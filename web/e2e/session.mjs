// Inside a describe(): one page server for the suite and a fresh browser for each test.
import { after, afterEach, before, beforeEach } from "node:test";
import { launchBrowser } from "./browser.mjs";
import { startPageServer } from "./server.mjs";

export function pageSession() {
  const session = { server: null, browser: null };
  before(async () => {
    session.server = await startPageServer();
  });
  after(async () => {
    await session.server.close();
  });
  beforeEach(async () => {
    session.browser = await launchBrowser();
  });
  afterEach(async () => {
    await session.browser.close();
  });
  return session;
}
