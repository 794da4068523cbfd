import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { OnboardingPage } from "../app/Onboarding";
import { ApiKeysDialog } from "../keys";
import type { ApiKeyStatus } from "../commands";
import { installFakeBridge, type CommandHandler } from "../testing/fakeBridge";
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
const refuse: CommandHandler = () => {
  throw "401 Unauthorized";
};

describe("the onboarding's key step", () => {
  it("keeps the focus beside Verify & continue while it checks, and Tab reaches the button again", async () => {
    const user = userEvent.setup();
    installFakeBridge({ validate_api_key: refuse, save_api_key: ok, delete_api_key: ok });
    render(<OnboardingPage onComplete={vi.fn()} />);
    await user.click(button("Get started"));
    await user.type(screen.getByLabelText("Claude API key"), "sk-ant-wrong");
    await user.tab();
    await user.tab();
    expectFocusOn(button("Verify & continue"));
    await user.keyboard("{Enter}");
    expect(await screen.findByText("401 Unauthorized")).toBeInTheDocument();
    expectFocusOn(screen.getByLabelText("OpenAI API key"));
    await user.tab();
    expectFocusOn(button("Verify & continue"));
  });
});

describe("the API keys dialog", () => {
  function open(apiKeys: ApiKeyStatus, handlers: Record<string, CommandHandler>) {
    installFakeBridge({ save_api_key: ok, delete_api_key: ok, validate_api_key: ok, ...handlers });
    render(<ApiKeysDialog apiKeys={apiKeys} onSave={vi.fn()} onClose={vi.fn()} />);
  }

  it("moves the focus to the next control while a key is tested, and keeps it there when the key fails", async () => {
    const user = userEvent.setup();
    open({}, { validate_api_key: refuse });
    await user.type(screen.getByLabelText(/Claude API key/), "sk-ant-wrong");
    await user.tab();
    const test = document.activeElement as HTMLElement;
    expect(test).toHaveClass("key-test");
    await user.keyboard("{Enter}");
    expect(await screen.findByRole("button", { name: "Failed" })).toBe(test);
    expectFocusOn(screen.getByLabelText(/OpenAI API key/));
  });

  it("moves the focus round to the dialog's next control while saving, and keeps it there when saving fails", async () => {
    const user = userEvent.setup();
    open({}, { save_api_key: () => Promise.reject("Keychain locked") });
    await user.type(screen.getByLabelText(/Claude API key/), "sk-ant-1");
    button("Save").focus();
    await user.keyboard("{Enter}");
    expect(await screen.findByText("Keychain locked")).toBeInTheDocument();
    expectFocusOn(button("Close"));
  });

  it("hands the focus between Remove and Undo", async () => {
    const user = userEvent.setup();
    open({ claude: true }, {});
    button("Remove").focus();
    await user.keyboard("{Enter}");
    expectFocusOn(button("Undo"));
    await user.keyboard(" ");
    expectFocusOn(button("Remove"));
  });
});
