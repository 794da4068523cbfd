import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { OnboardingPage } from "../app/Onboarding";
import { ApiKeysDialog } from "../keys";
import { ExportDialog } from "../export/ExportDialog";
import type { ClipRecord, UsageEntry } from "../storage";
import { deferred, installFakeBridge, type CommandHandler } from "../testing/fakeBridge";
import { UsageDialog } from "../usage/UsageDialog";
import { removeKeyword } from "../vocabulary/editKeywords";
import { KeywordChips } from "./KeywordChips";

const button = (name: string) => screen.getByRole("button", { name });

function expectFocusOn(element: HTMLElement) {
  expect(document.activeElement).not.toBe(document.body);
  expect(document.activeElement).toBe(element);
}

function Chips({ initial }: { initial: string[] }) {
  const [keywords, setKeywords] = useState(initial);
  return (
    <>
      <KeywordChips
        keywords={keywords}
        chipClassName="keyword-chip"
        typed=""
        onTypedChange={() => {}}
        onInputKeyDown={() => {}}
        onRemove={(keyword) => setKeywords((list) => removeKeyword(list, keyword))}
      />
      <button type="button">After the chips</button>
    </>
  );
}

describe("removing a keyword from the keyboard", () => {
  it.each([
    { name: "the middle one moves to the next", keywords: ["a", "b", "c"], pressed: 1, key: "{Enter}", focused: "Remove keyword c" },
    { name: "the first one moves to the next", keywords: ["a", "b"], pressed: 0, key: " ", focused: "Remove keyword b" },
    { name: "the last one moves to the previous", keywords: ["a", "b", "c"], pressed: 2, key: "{Enter}", focused: "Remove keyword b" },
    { name: "a repeated one moves past its twins", keywords: ["a", "b", "a", "c"], pressed: 0, key: "{Enter}", focused: "Remove keyword b" },
    { name: "a repeated last one moves to the previous other", keywords: ["b", "a", "c", "a"], pressed: 3, key: " ", focused: "Remove keyword c" },
    { name: "the only one moves to the add field", keywords: ["a"], pressed: 0, key: "{Enter}", focused: "Add keyword" },
  ])("$name", async ({ keywords, pressed, key, focused }) => {
    const user = userEvent.setup();
    render(<Chips initial={keywords} />);
    screen.getAllByRole("button", { name: /^Remove keyword / })[pressed].focus();
    await user.keyboard(key);
    expect(screen.queryByRole("button", { name: `Remove keyword ${keywords[pressed]}` })).toBeNull();
    expectFocusOn(focused === "Add keyword" ? screen.getByRole("textbox", { name: focused }) : button(focused));
  });

  it("Tab goes on from the chip that took the focus", async () => {
    const user = userEvent.setup();
    render(<Chips initial={["a", "b", "c"]} />);
    button("Remove keyword a").focus();
    await user.keyboard("{Enter}");
    await user.tab();
    expectFocusOn(button("Remove keyword c"));
    await user.tab();
    expectFocusOn(screen.getByRole("textbox", { name: "Add keyword" }));
  });

  it("leaves the focus alone when the button did not hold it", async () => {
    render(<Chips initial={["a", "b"]} />);
    const after = button("After the chips");
    after.focus();
    // A click that leaves the focus where it was, as WebKit's clicks on buttons do.
    fireEvent.click(button("Remove keyword a"));
    expect(screen.queryByRole("button", { name: "Remove keyword a" })).toBeNull();
    expectFocusOn(after);
  });
});

const ok: CommandHandler = () => null;

const body = () => screen.getByRole("dialog").querySelector<HTMLElement>(".dialog-body");

interface Run {
  /** The control whose press starts the operation. */
  pressed: HTMLElement;
  /** Lets the held-back operation fail. */
  fail: () => Promise<void>;
  /** What the failure leaves to read. */
  outcome: () => HTMLElement;
  /** Where Tab goes from the body: its first control, or the footer's first when the body holds none. */
  afterTab: () => HTMLElement;
}

/** The save dialog held back until the test lets it fail. */
function heldSaveDialog() {
  const held = deferred<string | null>();
  const bridge = installFakeBridge();
  bridge.saveDialog = () => held.promise;
  return () => act(async () => held.reject("Couldn't show the save dialog: no display"));
}

function clip(id: string): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: 3, resolution: null, status: "done", reviewed: true };
}

const usage: UsageEntry = {
  timestamp: "2025-01-02T03:04:05.678Z",
  filename: "a.mp4",
  provider: "claude-haiku",
  frameCount: 3,
  estimatedCost: 0.01,
  status: "done",
};

async function openKeysDialog(onClose: () => void, handlers: Record<string, CommandHandler>) {
  installFakeBridge({ save_api_key: ok, delete_api_key: ok, validate_api_key: ok, ...handlers });
  render(<ApiKeysDialog apiKeys={{}} onSave={vi.fn()} onClose={onClose} />);
  await userEvent.type(screen.getByLabelText(/OpenAI API key/), "sk-typed");
}

const RUNS: { name: string; open: (onClose: () => void) => Promise<Run> }[] = [
  {
    name: "Export in the Export dialog",
    open: async (onClose) => {
      const fail = heldSaveDialog();
      render(<ExportDialog files={[clip("a")]} onClose={onClose} />);
      return {
        pressed: button("Export 1 clip"),
        fail,
        outcome: () => screen.getByText("Couldn't show the save dialog: no display"),
        afterTab: () => button("CSV"),
      };
    },
  },
  {
    name: "Export CSV in the Usage dialog",
    open: async (onClose) => {
      const fail = heldSaveDialog();
      render(<UsageDialog entries={[usage]} onClose={onClose} onCleared={vi.fn()} />);
      return {
        pressed: button("Export CSV"),
        fail,
        outcome: () => screen.getByText("Couldn't export the usage log."),
        afterTab: () => button("Clear log"),
      };
    },
  },
  {
    name: "Save in the API keys dialog",
    open: async (onClose) => {
      const held = deferred();
      await openKeysDialog(onClose, { save_api_key: () => held.promise });
      return {
        pressed: button("Save"),
        fail: () => act(async () => held.reject("Keychain locked")),
        outcome: () => screen.getByText("Keychain locked"),
        afterTab: () => screen.getByLabelText(/Claude API key/),
      };
    },
  },
  {
    name: "Test of the last key in the API keys dialog",
    open: async (onClose) => {
      const held = deferred();
      await openKeysDialog(onClose, { validate_api_key: () => held.promise });
      return {
        pressed: screen.getAllByRole("button", { name: "Test" })[1],
        fail: () => act(async () => held.reject("401 Unauthorized")),
        outcome: () => button("Failed"),
        afterTab: () => screen.getByLabelText(/Claude API key/),
      };
    },
  },
];

describe("while an operation started from the keyboard runs", () => {
  it.each(RUNS)("$name keeps the focus on the dialog's body, where a second Enter does nothing", async ({ open }) => {
    const user = userEvent.setup();
    const onClose = vi.fn();
    const run = await open(onClose);
    run.pressed.focus();
    await user.keyboard("{Enter}");
    expect(run.pressed).toBeDisabled();
    await user.keyboard("{Enter}");
    expect(onClose).not.toHaveBeenCalled();
    expectFocusOn(body()!);
    await run.fail();
    expect(run.outcome()).toBeInTheDocument();
    expectFocusOn(body()!);
    await user.tab();
    expectFocusOn(run.afterTab());
  });

  it("Shift+Tab from the body goes back to the header's Close", async () => {
    const user = userEvent.setup();
    const run = await RUNS[0].open(vi.fn());
    run.pressed.focus();
    await user.keyboard("{Enter}");
    await user.tab({ shift: true });
    expectFocusOn(button("Close"));
  });
});

describe("the onboarding's key step", () => {
  it("keeps the focus on the step while Verify & continue checks, so nothing typed is put back", async () => {
    const user = userEvent.setup();
    const check = deferred();
    installFakeBridge({ validate_api_key: () => check.promise, save_api_key: ok, delete_api_key: ok });
    render(<OnboardingPage onComplete={vi.fn()} />);
    await user.click(button("Get started"));
    const fields = [screen.getByLabelText("Claude API key"), screen.getByLabelText("OpenAI API key")];
    await user.type(fields[0], "sk-ant-1");
    await user.type(fields[1], "sk-2");
    await user.tab();
    expectFocusOn(button("Verify & continue"));
    await user.keyboard("{Enter}");
    await user.keyboard("sk-3");
    const typed = fields.map((field) => (field as HTMLInputElement).value);
    await act(async () => check.reject("401 Unauthorized"));
    expect(screen.getAllByText("401 Unauthorized")).toHaveLength(2);
    expect(fields.map((field) => (field as HTMLInputElement).value)).toEqual(typed);
    expectFocusOn(document.querySelector<HTMLElement>(".onboarding-panel")!);
    await user.tab();
    expectFocusOn(button("Back"));
  });
});

describe("the API keys dialog", () => {
  it("hands the focus between Remove and Undo", async () => {
    const user = userEvent.setup();
    installFakeBridge({ save_api_key: ok, delete_api_key: ok, validate_api_key: ok });
    render(<ApiKeysDialog apiKeys={{ claude: true }} onSave={vi.fn()} onClose={vi.fn()} />);
    button("Remove").focus();
    await user.keyboard("{Enter}");
    expectFocusOn(button("Undo"));
    await user.keyboard(" ");
    expectFocusOn(button("Remove"));
  });
});
