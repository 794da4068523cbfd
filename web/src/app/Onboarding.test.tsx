import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { deferred, installFakeBridge, type CommandHandler } from "../testing/fakeBridge";
import { OnboardingPage } from "./Onboarding";

const ok: CommandHandler = () => null;

async function openKeysStep(handlers: Record<string, CommandHandler> = {}) {
  const bridge = installFakeBridge({ validate_api_key: ok, save_api_key: ok, delete_api_key: ok, ...handlers });
  const onComplete = vi.fn();
  render(<OnboardingPage onComplete={onComplete} />);
  await userEvent.click(screen.getByRole("button", { name: /Get started/ }));
  return { bridge, onComplete };
}

const claude = () => screen.getByLabelText("Claude API key");
const openai = () => screen.getByLabelText("OpenAI API key");
const verify = () => userEvent.click(screen.getByRole("button", { name: "Verify & continue" }));

describe("onboarding", () => {
  it("skips from the welcome step with no flags and no call", async () => {
    const bridge = installFakeBridge();
    const onComplete = vi.fn();
    render(<OnboardingPage onComplete={onComplete} />);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Stock-ready metadata for every clip.");
    expect(document.querySelector(".onboarding")).toHaveAttribute("data-quorvella-drag-region");
    await userEvent.click(screen.getByRole("button", { name: "Skip for now" }));
    expect(onComplete).toHaveBeenCalledWith({});
    expect(bridge.calls).toEqual([]);
  });

  it.each([
    ["", ""],
    ["  ", "\t"],
  ])("asks for a key when both fields are %j and %j", async (a, b) => {
    const { bridge, onComplete } = await openKeysStep();
    if (a) await userEvent.type(claude(), a);
    if (b) await userEvent.type(openai(), b);
    await verify();
    expect(screen.getByText("Add at least one key, or skip setup for now.")).toHaveClass("notice-error");
    expect(bridge.calls).toEqual([]);
    expect(onComplete).not.toHaveBeenCalled();
  });

  it("stores a lone valid Claude key and removes any OpenAI key", async () => {
    const { bridge, onComplete } = await openKeysStep();
    await userEvent.type(claude(), "  sk-ant-ok ");
    await verify();
    expect(bridge.calls).toEqual([
      { name: "validate_api_key", args: { provider: "claude", apiKey: "sk-ant-ok" } },
      { name: "save_api_key", args: { provider: "claude", key: "sk-ant-ok" } },
      { name: "delete_api_key", args: { provider: "openai" } },
    ]);
    expect(onComplete).toHaveBeenCalledWith({ claude: true, openai: false });
  });

  it("stores nothing when one of two keys fails, showing each field's outcome", async () => {
    const { bridge, onComplete } = await openKeysStep({
      validate_api_key: (args) => {
        if (args.provider === "openai") throw "OpenAI rejected this key: 401 Unauthorized";
        return null;
      },
    });
    await userEvent.type(claude(), "sk-ant-ok");
    await userEvent.type(openai(), "sk-bad");
    await verify();
    expect(screen.getByRole("img", { name: "Verified" })).toHaveClass("valid");
    expect(screen.getByRole("img", { name: "Couldn't verify" })).toHaveClass("invalid");
    expect(screen.getByText("OpenAI rejected this key: 401 Unauthorized")).toHaveClass("onboarding-field-error");
    expect(
      screen.getByText("One of these keys didn't verify — fix it above, or remove it to continue with just the other."),
    ).toBeInTheDocument();
    expect(bridge.callsOf("save_api_key")).toEqual([]);
    expect(bridge.callsOf("delete_api_key")).toEqual([]);
    expect(onComplete).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Verify & continue" })).toBeEnabled();

    await userEvent.type(openai(), "x");
    expect(screen.queryByRole("img", { name: "Couldn't verify" })).toBeNull();
    expect(screen.queryByText("OpenAI rejected this key: 401 Unauthorized")).toBeNull();
  });

  it("uses the check's fallback when the failure has no text", async () => {
    await openKeysStep({ validate_api_key: () => { throw undefined; } });
    await userEvent.type(claude(), "sk-ant-x");
    await verify();
    expect(screen.getByText("Couldn't verify this key.")).toBeInTheDocument();
  });

  it("is busy while checking, and keeps the text that was checked", async () => {
    const check = deferred();
    await openKeysStep({ validate_api_key: () => check.promise });
    await userEvent.type(claude(), "sk-ant-1");
    await verify();
    expect(screen.getByRole("button", { name: "Verifying…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Skip for now" })).toBeDisabled();
    expect(screen.getByRole("button", { name: /Back/ })).toBeEnabled();
    expect(screen.getByRole("img", { name: "Verifying" })).toBeInTheDocument();
    await userEvent.type(claude(), "2");
    await act(async () => check.reject("bad key"));
    expect(claude()).toHaveValue("sk-ant-1");
  });

  it("shows a failed store with the host's message and stays", async () => {
    const { bridge, onComplete } = await openKeysStep({
      delete_api_key: () => {
        throw "Couldn't remove the claude key: no Secret Service";
      },
    });
    await userEvent.type(openai(), "sk-ok");
    await verify();
    expect(screen.getByText("Couldn't remove the claude key: no Secret Service")).toHaveClass("notice-error");
    expect(bridge.callsOf("save_api_key")).toEqual([{ provider: "openai", key: "sk-ok" }]);
    expect(onComplete).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Verify & continue" })).toBeEnabled();
  });

  it("uses the store fallback when the failure has no text", async () => {
    await openKeysStep({ save_api_key: () => { throw undefined; } });
    await userEvent.type(claude(), "sk-ant-x");
    await verify();
    expect(screen.getByText("Couldn't save these keys to your keychain.")).toBeInTheDocument();
  });

  it("keeps typed keys when going back and forward", async () => {
    await openKeysStep();
    await userEvent.type(claude(), "sk-ant-keep");
    await userEvent.click(screen.getByRole("button", { name: /Back/ }));
    await userEvent.click(screen.getByRole("button", { name: /Get started/ }));
    expect(claude()).toHaveValue("sk-ant-keep");
    expect(claude()).toHaveAttribute("placeholder", "sk-ant-…");
  });
});
