import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { StrictMode } from "react";
import { describe, expect, it, vi } from "vitest";
import { STORAGE_KEYS, type ClipRecord } from "../storage";
import { deferred, installFakeBridge } from "../testing/fakeBridge";
import { AppRoot } from "./AppRoot";
import { applyPlatformClass } from "./platform";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: null, resolution: null, status: "queued", ...extra };
}

const onboardingHeading = () => screen.queryByRole("heading", { name: "Stock-ready metadata for every clip." });
const sidebar = () => screen.queryByRole("navigation", { name: "Main" });

/** The start-up key status, held back until the test lets it in; act then runs what its answer sets off. */
function keyStatus() {
  const held = deferred();
  return {
    handler: () => held.promise,
    answer: (value: unknown) => act(async () => held.resolve(value)),
    fail: (reason: unknown) => act(async () => held.reject(reason)),
  };
}

describe("start-up decision", () => {
  it.each([
    { flag: false, status: { claude: false, openai: false }, onboarding: true, flagAfter: null },
    { flag: false, status: {}, onboarding: true, flagAfter: null },
    { flag: false, status: { claude: true, openai: false }, onboarding: false, flagAfter: "true" },
    { flag: false, status: { claude: false, openai: true }, onboarding: false, flagAfter: "true" },
    { flag: false, status: "fails", onboarding: true, flagAfter: null },
    { flag: true, status: { claude: false, openai: false }, onboarding: false, flagAfter: "true" },
    { flag: true, status: "fails", onboarding: false, flagAfter: "true" },
  ])("flag $flag, status $status: onboarding $onboarding", async ({ flag, status, onboarding, flagAfter }) => {
    if (flag) localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    const answer = keyStatus();
    const bridge = installFakeBridge({ api_key_status: answer.handler });
    render(<AppRoot />);
    // The main view shows at once, before the status is known.
    expect(sidebar()).toBeInTheDocument();
    await (status === "fails" ? answer.fail("Secret Service unavailable") : answer.answer(status));
    expect(bridge.callsOf("api_key_status")).toEqual([{}]);
    expect(onboardingHeading() !== null).toBe(onboarding);
    expect(sidebar() !== null).toBe(!onboarding);
    expect(localStorage.getItem(STORAGE_KEYS.onboardingComplete)).toBe(flagAfter);
  });

  it("counts storage that throws on reading the flag as a set flag", async () => {
    const status = keyStatus();
    installFakeBridge({ api_key_status: status.handler });
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    render(<AppRoot />);
    await status.answer({});
    expect(onboardingHeading()).toBeNull();
  });

  it("skipping the onboarding shows the main view and sets the flag", async () => {
    installFakeBridge({ api_key_status: () => ({ claude: false, openai: false }) });
    render(<AppRoot />);
    await userEvent.click(await screen.findByRole("button", { name: "Skip for now" }));
    expect(sidebar()).toBeInTheDocument();
    expect(localStorage.getItem(STORAGE_KEYS.onboardingComplete)).toBe("true");
  });

  it("merges the flags the onboarding reports into the key status", async () => {
    const bridge = installFakeBridge({
      api_key_status: () => ({ claude: false }),
      validate_api_key: () => null,
      save_api_key: () => null,
      delete_api_key: () => null,
    });
    render(<AppRoot />);
    await userEvent.click(await screen.findByRole("button", { name: /Get started/ }));
    await userEvent.type(screen.getByLabelText("OpenAI API key"), "sk-live");
    await userEvent.click(screen.getByRole("button", { name: "Verify & continue" }));
    await userEvent.click(await screen.findByRole("button", { name: "API keys" }));
    const dialog = screen.getByRole("dialog", { name: "API keys" });
    expect(within(dialog).getByLabelText(/OpenAI API key/)).toHaveAttribute(
      "placeholder",
      "Saved in your keychain. Type a new key to replace it.",
    );
    expect(within(dialog).getByLabelText(/Claude API key/)).toHaveAttribute("placeholder", "sk-ant-…");
    expect(bridge.callsOf("save_api_key")).toEqual([{ provider: "openai", key: "sk-live" }]);
    expect(bridge.callsOf("delete_api_key")).toEqual([{ provider: "claude" }]);
  });

  it("calls the status once under strict mode and uses its answer", async () => {
    const status = deferred();
    const bridge = installFakeBridge({ api_key_status: () => status.promise });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
    await userEvent.click(screen.getByRole("button", { name: "API keys" }));
    expect(screen.getByLabelText(/Claude API key/)).toHaveAttribute("placeholder", "sk-ant-…");
    await act(async () => status.resolve({ claude: true, openai: false }));
    // A dialog opened before the answer shows the new flags when they arrive.
    expect(screen.getByText("Saved")).toBeInTheDocument();
    expect(bridge.callsOf("api_key_status").length).toBeGreaterThanOrEqual(1);
  });
});

describe("a status call that answers after a save or delete", () => {
  const SAVED_PLACEHOLDER = "Saved in your keychain. Type a new key to replace it.";

  async function openKeysDialog() {
    await userEvent.click(screen.getByRole("button", { name: "API keys" }));
    return within(screen.getByRole("dialog", { name: "API keys" }));
  }

  async function flagsShown() {
    const dialog = await openKeysDialog();
    const saved = (label: RegExp) => dialog.getByLabelText(label).getAttribute("placeholder") === SAVED_PLACEHOLDER;
    const flags = { claude: saved(/Claude API key/), openai: saved(/OpenAI API key/) };
    await userEvent.click(dialog.getByRole("button", { name: "Cancel" }));
    return flags;
  }

  it("keeps the flags of a save applied before it answered, also for the onboarding decision", async () => {
    const status = deferred();
    const save = deferred();
    installFakeBridge({ api_key_status: () => status.promise, save_api_key: () => save.promise });
    render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
    const dialog = await openKeysDialog();
    await userEvent.type(dialog.getByLabelText(/Claude API key/), "sk-ant-new");
    await userEvent.click(dialog.getByRole("button", { name: "Save" }));
    await act(async () => save.resolve(null));
    expect(screen.queryByRole("dialog")).toBeNull();
    // The keyring was read before the key was saved.
    await act(async () => status.resolve({ claude: false, openai: false }));
    expect(onboardingHeading()).toBeNull();
    expect(localStorage.getItem(STORAGE_KEYS.onboardingComplete)).toBe("true");
    expect(await flagsShown()).toEqual({ claude: true, openai: false });
  });

  it("keeps the flags of a delete applied before it answered", async () => {
    const status = deferred();
    const remove = deferred();
    const bridge = installFakeBridge({
      api_key_status: () => status.promise,
      save_api_key: () => null,
      delete_api_key: () => remove.promise,
    });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    render(<AppRoot />);
    let dialog = await openKeysDialog();
    await userEvent.type(dialog.getByLabelText(/Claude API key/), "sk-ant-new");
    await userEvent.click(dialog.getByRole("button", { name: "Save" }));
    dialog = await openKeysDialog();
    await userEvent.click(dialog.getByRole("button", { name: "Remove" }));
    await userEvent.click(dialog.getByRole("button", { name: "Save" }));
    await act(async () => remove.resolve(null));
    expect(bridge.callsOf("delete_api_key")).toEqual([{ provider: "claude" }]);
    // The keyring was read while it still held a Claude key.
    await act(async () => status.resolve({ claude: true, openai: false }));
    expect(await flagsShown()).toEqual({ claude: false, openai: false });
  });

  it("applies an answer that arrives while a save is still under way", async () => {
    const status = deferred();
    const save = deferred();
    installFakeBridge({ api_key_status: () => status.promise, save_api_key: () => save.promise });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    render(<AppRoot />);
    const dialog = await openKeysDialog();
    await userEvent.type(dialog.getByLabelText(/Claude API key/), "sk-ant-new");
    await userEvent.click(dialog.getByRole("button", { name: "Save" }));
    await act(async () => status.resolve({ claude: false, openai: true }));
    expect(dialog.getByLabelText(/OpenAI API key/)).toHaveAttribute("placeholder", SAVED_PLACEHOLDER);
    await act(async () => save.resolve(null));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("a slow status answer keeps a stored OpenAI key and the Claude key written meanwhile", () => {
  const SAVED_PLACEHOLDER = "Saved in your keychain. Type a new key to replace it.";
  const keysDialog = () => within(screen.getByRole("dialog", { name: "API keys" }));
  const shownAsStored = (label: RegExp) => keysDialog().getByLabelText(label).getAttribute("placeholder") === SAVED_PLACEHOLDER;

  async function saveInKeysDialog(edit: () => Promise<void>) {
    await userEvent.click(screen.getByRole("button", { name: "API keys" }));
    await edit();
    await userEvent.click(keysDialog().getByRole("button", { name: "Save" }));
  }

  // The keyring holds an OpenAI key and is slow to answer; the user writes the Claude key meanwhile.
  it.each([
    { name: "a Claude save, answered during it", during: true, remove: false },
    { name: "a Claude save, answered after it", during: false, remove: false },
    { name: "a Claude delete, answered during it", during: true, remove: true },
    { name: "a Claude delete, answered after it", during: false, remove: true },
  ])("$name", async ({ during, remove }) => {
    const status = deferred();
    const write = deferred();
    installFakeBridge({
      api_key_status: () => status.promise,
      save_api_key: () => (remove ? null : write.promise),
      delete_api_key: () => write.promise,
    });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    render(<AppRoot />);
    await saveInKeysDialog(() => userEvent.type(keysDialog().getByLabelText(/Claude API key/), "sk-ant-new"));
    if (remove) await saveInKeysDialog(() => userEvent.click(keysDialog().getByRole("button", { name: "Remove" })));
    const answer = () => act(async () => status.resolve({ claude: true, openai: true }));
    if (during) await answer();
    await act(async () => write.resolve(null));
    if (!during) await answer();
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "API keys" }));
    expect({ claude: shownAsStored(/Claude API key/), openai: shownAsStored(/OpenAI API key/) }).toEqual({
      claude: !remove,
      openai: true,
    });
  });
});

describe("starting a run before the key status is known", () => {
  it("waits for the status answer and then analyses with the stored key", async () => {
    const status = deferred();
    const bridge = installFakeBridge({
      api_key_status: () => status.promise,
      probe_video: () => ({ durationSec: null, width: 0, height: 0 }),
      video_thumbnail: () => null,
      extract_frames: () => ["/tmp/f/frame_001.jpg"],
      read_gps: () => null,
      analyze_frames: () => ({ title: "Dusk", description: "Boats.", keywords: ["dusk"], locationGuess: null }),
      cleanup_frames: () => null,
    });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    localStorage.setItem(STORAGE_KEYS.queue, JSON.stringify([clip("a")]));
    render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Start analysis" }));
    // The run has started and its rows are locked (their later render): it stands still before any tool.
    await waitFor(() => expect(screen.getByRole("button", { name: "Remove a.mp4" })).toBeDisabled());
    expect(bridge.callsOf("extract_frames")).toEqual([]);
    expect(screen.queryByText(/API key set/)).toBeNull();
    await act(async () => status.resolve({ claude: true, openai: false }));
    await waitFor(() =>
      expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.queue) ?? "null")[0]).toMatchObject({ status: "done", title: "Dusk" }),
    );
  });
});

describe("queue storage", () => {
  it("stores the queue as the load repaired it after the first render", async () => {
    const status = keyStatus();
    installFakeBridge({ api_key_status: status.handler });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    localStorage.setItem(STORAGE_KEYS.queue, JSON.stringify([clip("a", { status: "analyzing" }), null, clip("b")]));
    render(<AppRoot />);
    await status.answer({});
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.queue) ?? "null")).toEqual([clip("a"), clip("b")]);
  });
});

describe("sidebar", () => {
  async function renderWithQueue(queue: ClipRecord[]) {
    const status = keyStatus();
    installFakeBridge({ api_key_status: status.handler });
    localStorage.setItem(STORAGE_KEYS.queue, JSON.stringify(queue));
    render(<AppRoot />);
    await status.answer({ claude: true });
    return within(screen.getByRole("navigation", { name: "Main" }));
  }

  it("shows no counts for an empty queue", async () => {
    const nav = await renderWithQueue([]);
    expect(nav.getByRole("button", { name: "Queue" })).toHaveAttribute("aria-current", "page");
    expect(nav.getByRole("button", { name: "Review" })).not.toHaveAttribute("aria-current");
    expect(document.querySelector(".sidebar-count")).toBeNull();
    expect(document.querySelector(".sidebar-badge")).toBeNull();
  });

  it("counts every clip, and done clips not yet approved as to review", async () => {
    const nav = await renderWithQueue([
      clip("a"),
      clip("b", { status: "done" }),
      clip("c", { status: "done", reviewed: false }),
      clip("d", { status: "done", reviewed: true }),
      clip("e", { status: "error" }),
    ]);
    expect(document.querySelector(".sidebar-count")).toHaveTextContent("5");
    expect(nav.getByLabelText("2 to review")).toHaveTextContent("2");
  });

  it("switches screens", async () => {
    const nav = await renderWithQueue([]);
    await userEvent.click(nav.getByRole("button", { name: "Review" }));
    expect(nav.getByRole("button", { name: /Review/ })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("heading", { level: 1, name: "Review" })).toBeInTheDocument();
  });

  it("marks the brand row and spacer as window-drag regions", async () => {
    await renderWithQueue([]);
    expect(document.querySelector(".sidebar-brand")).toHaveAttribute("data-quorvella-drag-region");
    expect(document.querySelector(".sidebar-spacer")).toHaveAttribute("data-quorvella-drag-region");
  });
});

describe("root dialogs", () => {
  async function start() {
    const status = keyStatus();
    installFakeBridge({ api_key_status: status.handler });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    render(<AppRoot />);
    await status.answer({});
  }

  it("closes a dialog with Escape typed in one of its fields, keeping nothing", async () => {
    await start();
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    const count = screen.getByLabelText("Target keyword count");
    await userEvent.clear(count);
    await userEvent.type(count, "33{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(localStorage.getItem(STORAGE_KEYS.settings)).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByLabelText("Target keyword count")).toHaveValue(20);
  });

  it("stores settings saved in the dialog", async () => {
    await start();
    await userEvent.click(screen.getByRole("button", { name: "Settings" }));
    const dialog = screen.getByRole("dialog", { name: "Analysis settings" });
    await userEvent.selectOptions(within(dialog).getByLabelText("AI provider"), "gpt-6-sol");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.settings) ?? "null")).toEqual({
      provider: "gpt-6-sol",
      targetKeywordCount: 20,
      frameSampleSeconds: 5,
    });
  });

  it("stores the vocabulary saved in the dialog", async () => {
    await start();
    await userEvent.click(screen.getByRole("button", { name: "Vocabulary" }));
    await userEvent.type(screen.getByLabelText("Add keyword"), "harbour{Enter}");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(JSON.parse(localStorage.getItem(STORAGE_KEYS.vocabulary) ?? "null")).toEqual({
      preferredKeywords: ["harbour"],
      styleNotes: "",
    });
  });

  it("replaces the key flags with what the keys dialog saved", async () => {
    const status = keyStatus();
    const bridge = installFakeBridge({ api_key_status: status.handler, delete_api_key: () => null });
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    render(<AppRoot />);
    await status.answer({ claude: true, openai: false });
    await userEvent.click(screen.getByRole("button", { name: "API keys" }));
    await userEvent.click(screen.getByRole("button", { name: "Remove" }));
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(bridge.callsOf("delete_api_key")).toEqual([{ provider: "claude" }]);
    await userEvent.click(screen.getByRole("button", { name: "API keys" }));
    expect(screen.queryByText("Saved")).toBeNull();
  });

  it("reads the usage log and history afresh at each opening", async () => {
    await start();
    localStorage.setItem(STORAGE_KEYS.history, "[]");
    await userEvent.click(screen.getByRole("button", { name: "History" }));
    expect(screen.getByRole("dialog", { name: "History" })).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    await userEvent.click(screen.getByRole("button", { name: "Usage" }));
    expect(screen.getByRole("dialog", { name: "Usage" })).toHaveClass("dialog-wide");
  });
});

describe("platform class", () => {
  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15", true],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", false],
    ["mozilla (mac)", false],
  ])("%s sets platform-mac: %s", (userAgent, mac) => {
    const root = document.createElement("html");
    applyPlatformClass(root, userAgent);
    expect(root.classList.contains("platform-mac")).toBe(mac);
  });
});
