import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { policyViolations, recordedCalls } from "./browser.mjs";
import { pageSession } from "./session.mjs";

const NO_KEYS = { api_key_status: { reply: { claude: false, openai: false } } };

describe("the page in a real browser", () => {
  const session = pageSession();

  async function load(script) {
    session.server.setScript(script);
    await session.browser.page.goto(session.server.url);
  }

  it("first start shows the onboarding, and Skip reaches the main view for good", async () => {
    const { page, problems } = session.browser;
    await load(NO_KEYS);
    await page.getByRole("heading", { name: "Stock-ready metadata for every clip." }).waitFor();
    assert.deepEqual(await recordedCalls(page), [{ name: "api_key_status", args: {} }]);

    await page.getByRole("button", { name: "Skip for now" }).click();
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    assert.equal(await page.evaluate(() => localStorage.getItem("clipvane:onboarding-complete")), "true");

    await page.reload();
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 100)));
    assert.equal(await page.getByRole("heading", { name: "Stock-ready metadata for every clip." }).count(), 0);

    assert.deepEqual(await policyViolations(page), []);
    assert.deepEqual(problems, []);
  });

  it("loads its styles, fonts and icon font under the policy", async () => {
    const { page, problems } = session.browser;
    await load({ api_key_status: { reply: { claude: true, openai: false } } });
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    const looks = await page.evaluate(async () => {
      await document.fonts.ready;
      const icon = document.querySelector(".ti-list");
      return {
        background: getComputedStyle(document.body).backgroundColor,
        iconFont: getComputedStyle(icon).fontFamily,
        iconLoaded: document.fonts.check('16px "tabler-icons"'),
        geistLoaded: document.fonts.check('500 13px "Geist"'),
        title: document.title,
        icon: document.querySelector('link[rel="icon"]').getAttribute("href"),
      };
    });
    assert.equal(looks.background, "rgb(15, 16, 18)");
    assert.match(looks.iconFont, /tabler-icons/);
    assert.equal(looks.iconLoaded, true);
    assert.equal(looks.geistLoaded, true);
    assert.equal(looks.title, "Quorvella");
    assert.equal(looks.icon, "./quorvella.svg");
    assert.equal(await page.evaluate(() => localStorage.getItem("clipvane:onboarding-complete")), "true");
    assert.deepEqual(await policyViolations(page), []);
    assert.deepEqual(problems, []);
  });

  it("refuses an inline script, so the policy is really in force", async () => {
    const { page } = session.browser;
    await load(NO_KEYS);
    await page.getByRole("heading", { name: "Stock-ready metadata for every clip." }).waitFor();
    const ran = await page.evaluate(async () => {
      const element = document.createElement("script");
      element.textContent = "window.__inlineRan = true;";
      document.head.appendChild(element);
      await new Promise((resolve) => setTimeout(resolve, 50));
      return window.__inlineRan === true;
    });
    assert.equal(ran, false);
    const violations = await policyViolations(page);
    assert.equal(violations.length, 1);
    assert.match(violations[0].directive, /^script-src/);
  });

  it("keeps saved settings across a reload", async () => {
    const { page, problems } = session.browser;
    await load({ api_key_status: { reply: { claude: true } } });
    await page.getByRole("button", { name: "Settings" }).click();
    await page.getByRole("dialog").getByLabel("AI provider").selectOption("gpt-6-sol");
    await page.getByLabel("Target keyword count").fill("33");
    await page.getByLabel("Frame interval (seconds)").fill("2.5");
    await page.getByRole("button", { name: "Save" }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });

    await page.reload();
    await page.getByRole("button", { name: "Settings" }).click();
    assert.equal(await page.getByRole("dialog").getByLabel("AI provider").inputValue(), "gpt-6-sol");
    assert.equal(await page.getByLabel("Target keyword count").inputValue(), "33");
    assert.equal(await page.getByLabel("Frame interval (seconds)").inputValue(), "3");
    assert.deepEqual(await policyViolations(page), []);
    assert.deepEqual(problems, []);
  });

  it("verifies and stores a key from the onboarding", async () => {
    const { page, problems } = session.browser;
    await load({
      ...NO_KEYS,
      validate_api_key: { reply: null },
      save_api_key: { reply: null },
      delete_api_key: { reply: null },
    });
    await page.getByRole("button", { name: "Get started" }).click();
    await page.getByLabel("Claude API key").fill("  sk-ant-e2e  ");
    await page.getByRole("button", { name: "Verify & continue" }).click();
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    assert.deepEqual(await recordedCalls(page), [
      { name: "api_key_status", args: {} },
      { name: "validate_api_key", args: { provider: "claude", apiKey: "sk-ant-e2e" } },
      { name: "save_api_key", args: { provider: "claude", key: "sk-ant-e2e" } },
      { name: "delete_api_key", args: { provider: "openai" } },
    ]);
    await page.getByRole("button", { name: "API keys" }).click();
    await page.getByText("Saved", { exact: true }).waitFor();
    assert.deepEqual(problems, []);
  });
});
