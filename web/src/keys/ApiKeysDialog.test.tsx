import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ApiKeyStatus } from "../commands";
import { deferred, installFakeBridge, type CommandHandler } from "../testing/fakeBridge";
import { ApiKeysDialog } from "./ApiKeysDialog";
import { planKeyRow } from "./planKeySave";

const ok: CommandHandler = () => null;

function open(apiKeys: ApiKeyStatus, handlers: Record<string, CommandHandler> = {}) {
  const bridge = installFakeBridge({ save_api_key: ok, delete_api_key: ok, validate_api_key: ok, ...handlers });
  const onSave = vi.fn();
  const onClose = vi.fn();
  render(<ApiKeysDialog apiKeys={apiKeys} onSave={onSave} onClose={onClose} />);
  return { bridge, onSave, onClose };
}

const claudeInput = () => screen.getByLabelText(/Claude API key/);
const openaiInput = () => screen.getByLabelText(/OpenAI API key/);
const save = () => userEvent.click(screen.getByRole("button", { name: "Save" }));

describe("planKeyRow", () => {
  it.each([
    ["sk-1", false, undefined, { action: "save", key: "sk-1", flag: true }],
    ["  sk-1 ", true, true, { action: "save", key: "sk-1", flag: true }],
    ["", true, true, { action: "delete", flag: false }],
    ["   ", true, true, { action: "delete", flag: false }],
    ["", true, false, { action: "keep" }],
    ["", false, true, { action: "keep" }],
    ["  ", false, undefined, { action: "keep" }],
  ] as const)("text %j, removed %s, stored %s", (text, removed, stored, plan) => {
    expect(planKeyRow(text, removed, stored)).toEqual(plan);
  });
});

describe("API keys dialog", () => {
  it("with nothing typed or marked writes no key and makes no call", async () => {
    const { bridge, onSave } = open({ claude: true });
    await save();
    expect(bridge.calls).toEqual([]);
    expect(onSave).toHaveBeenCalledWith({});
  });

  it("saves typed keys trimmed, both at once", async () => {
    const claude = deferred();
    const { bridge, onSave } = open({}, { save_api_key: (args) => (args.provider === "claude" ? claude.promise : null) });
    await userEvent.type(claudeInput(), "  sk-ant-a ");
    await userEvent.type(openaiInput(), "sk-b");
    await save();
    expect(bridge.callsOf("save_api_key")).toEqual([
      { provider: "claude", key: "sk-ant-a" },
      { provider: "openai", key: "sk-b" },
    ]);
    expect(screen.getByRole("button", { name: "Saving…" })).toBeDisabled();
    await act(async () => claude.resolve(null));
    expect(onSave).toHaveBeenCalledWith({ claude: true, openai: true });
  });

  it("shows a stored key as saved with a placeholder, Remove and no tag once typed into", async () => {
    open({ claude: true, openai: false });
    expect(screen.getByText("Saved")).toBeInTheDocument();
    expect(claudeInput()).toHaveAttribute("placeholder", "Saved in your keychain. Type a new key to replace it.");
    expect(openaiInput()).toHaveAttribute("placeholder", "sk-…");
    expect(screen.getAllByRole("button", { name: "Remove" })).toHaveLength(1);
    await userEvent.type(claudeInput(), " ");
    expect(screen.queryByText("Saved")).toBeNull();
    expect(screen.queryByRole("button", { name: "Remove" })).toBeNull();
  });

  it("with only blanks beside a stored key tests the stored key and leaves it on Save", async () => {
    const { bridge, onSave } = open({ claude: true });
    await userEvent.type(claudeInput(), "   ");
    const [claudeTest] = screen.getAllByRole("button", { name: "Test" });
    await userEvent.click(claudeTest);
    expect(bridge.callsOf("validate_api_key")).toEqual([{ provider: "claude", apiKey: null }]);
    await save();
    expect(bridge.callsOf("save_api_key")).toEqual([]);
    expect(onSave).toHaveBeenCalledWith({});
  });

  it("deletes a key marked for removal on Save", async () => {
    const { bridge, onSave } = open({ claude: true, openai: true });
    const [claudeRemove] = screen.getAllByRole("button", { name: "Remove" });
    await userEvent.click(claudeRemove);
    expect(screen.getByText(/Will be removed when you save\./)).toBeInTheDocument();
    await save();
    expect(bridge.callsOf("delete_api_key")).toEqual([{ provider: "claude" }]);
    expect(onSave).toHaveBeenCalledWith({ claude: false });
  });

  it("Undo returns the row to its stored state", async () => {
    const { bridge, onSave } = open({ claude: true });
    await userEvent.click(screen.getByRole("button", { name: "Remove" }));
    await userEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(screen.getByText("Saved")).toBeInTheDocument();
    await save();
    expect(bridge.calls).toEqual([]);
    expect(onSave).toHaveBeenCalledWith({});
  });

  it("a new key typed after Remove is stored, the mark ignored", async () => {
    const { bridge, onSave } = open({ claude: true });
    await userEvent.click(screen.getByRole("button", { name: "Remove" }));
    await userEvent.type(claudeInput(), "sk-ant-new");
    await save();
    expect(bridge.callsOf("save_api_key")).toEqual([{ provider: "claude", key: "sk-ant-new" }]);
    expect(bridge.callsOf("delete_api_key")).toEqual([]);
    expect(onSave).toHaveBeenCalledWith({ claude: true });
  });

  it("on a failed row shows the host's message, keeps the dialog and the flags, and the other row still saves", async () => {
    const { bridge, onSave } = open(
      {},
      {
        save_api_key: (args) => {
          if (args.provider === "claude") throw "Couldn't store the claude key: the keyring is locked";
          return null;
        },
      },
    );
    await userEvent.type(claudeInput(), "sk-ant-a");
    await userEvent.type(openaiInput(), "sk-b");
    await save();
    expect(await screen.findByText("Couldn't store the claude key: the keyring is locked")).toHaveClass("notice", "notice-error");
    expect(onSave).not.toHaveBeenCalled();
    expect(bridge.callsOf("save_api_key")).toHaveLength(2);
    expect(claudeInput()).toHaveValue("sk-ant-a");
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });

  it("shows the first failure to arrive when both rows fail", async () => {
    const claude = deferred();
    open({}, { save_api_key: (args) => (args.provider === "claude" ? claude.promise : Promise.reject("OpenAI row failed first")) });
    await userEvent.type(claudeInput(), "sk-ant-a");
    await userEvent.type(openaiInput(), "sk-b");
    await save();
    await act(async () => claude.reject("Claude row failed later"));
    expect(screen.getByText("OpenAI row failed first")).toHaveClass("notice", "notice-error");
    expect(screen.queryByText("Claude row failed later")).toBeNull();
  });

  it("uses the fallback text for a failure without text", async () => {
    open({ openai: true }, { delete_api_key: () => { throw undefined; } });
    await userEvent.click(screen.getByRole("button", { name: "Remove" }));
    await save();
    expect(await screen.findByText("Couldn't save the API key(s) to the keychain.")).toBeInTheDocument();
  });

  it("a test shows Testing…, then Verified or Failed, and typing resets it", async () => {
    const answer = deferred();
    const { bridge } = open({}, { validate_api_key: () => answer.promise });
    const [claudeTest, openaiTest] = screen.getAllByRole("button", { name: "Test" });
    expect(claudeTest).toBeDisabled();
    expect(openaiTest).toBeDisabled();
    await userEvent.type(claudeInput(), " sk-ant-x ");
    await userEvent.click(claudeTest);
    expect(claudeTest).toHaveTextContent("Testing…");
    expect(claudeTest).toBeDisabled();
    expect(bridge.callsOf("validate_api_key")).toEqual([{ provider: "claude", apiKey: "sk-ant-x" }]);
    await act(async () => answer.reject("401 Unauthorized"));
    expect(claudeTest).toHaveTextContent("Failed");
    expect(claudeTest).toHaveClass("key-test-invalid");
    expect(screen.queryByText(/401/)).toBeNull();
    await userEvent.type(claudeInput(), "y");
    expect(claudeTest).toHaveTextContent("Test");
    bridge.handlers.validate_api_key = ok;
    await userEvent.click(claudeTest);
    expect(claudeTest).toHaveTextContent("Verified");
    expect(claudeTest).toHaveClass("key-test-valid");
    expect(bridge.callsOf("save_api_key")).toEqual([]);
  });

  it.each([
    ["passes", (answer: ReturnType<typeof deferred>) => answer.resolve(null)],
    ["fails", (answer: ReturnType<typeof deferred>) => answer.reject("401 Unauthorized")],
  ])("ignores a test that %s after the text it tested was changed", async (_outcome, settle) => {
    const answer = deferred();
    open({}, { validate_api_key: () => answer.promise });
    await userEvent.type(claudeInput(), "sk-ant-x");
    const [claudeTest] = screen.getAllByRole("button", { name: "Test" });
    await userEvent.click(claudeTest);
    await userEvent.type(claudeInput(), "y");
    await act(async () => settle(answer));
    expect(claudeTest).toHaveTextContent(/^Test$/);
    expect(claudeTest).not.toHaveClass("key-test-valid");
    expect(claudeTest).not.toHaveClass("key-test-invalid");
  });

  it("ignores a test of the stored key that answers after Remove", async () => {
    const answer = deferred();
    open({ claude: true }, { validate_api_key: () => answer.promise });
    const [claudeTest] = screen.getAllByRole("button", { name: "Test" });
    await userEvent.click(claudeTest);
    await userEvent.click(screen.getByRole("button", { name: "Remove" }));
    await act(async () => answer.resolve(null));
    expect(claudeTest).toHaveTextContent(/^Test$/);
  });

  it("Cancel and Escape close it; Enter in a field neither saves nor tests", async () => {
    const { bridge, onClose, onSave } = open({});
    await userEvent.type(claudeInput(), "sk-ant-a{Enter}");
    expect(bridge.calls).toEqual([]);
    expect(onSave).not.toHaveBeenCalled();
    await userEvent.keyboard("{Escape}");
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
