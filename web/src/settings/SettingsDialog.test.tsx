import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { AnalysisSettings } from "../storage";
import { SettingsDialog } from "./SettingsDialog";
import { readBounded } from "./readBounded";

describe("readBounded", () => {
  it.each([
    ["", 5, 40, 5],
    ["41", 5, 40, 40],
    ["4.5", 5, 40, 5],
    ["12.4", 5, 40, 12],
    ["12.5", 5, 40, 13],
    ["", 1, 30, 1],
    ["0", 1, 30, 1],
    ["45", 1, 30, 30],
    ["2.5", 1, 30, 3],
    ["abc", 1, 30, 7],
    ["Infinity", 1, 30, 7],
    [" 9 ", 1, 30, 9],
    [null, 1, 30, 7],
  ])("reads %j within %d..%d as %d", (text, low, high, expected) => {
    expect(readBounded(text, low, high, 7)).toBe(expected);
  });
});

describe("settings dialog", () => {
  function open(settings: AnalysisSettings) {
    const onSave = vi.fn();
    const onClose = vi.fn();
    render(<SettingsDialog settings={settings} onSave={onSave} onClose={onClose} />);
    return { onSave, onClose };
  }

  it("shows stored values as they are and clamps them only on Save", async () => {
    const { onSave } = open({ provider: "gpt-6-luna", targetKeywordCount: 100, frameSampleSeconds: 0 });
    expect(screen.getByLabelText("AI provider")).toHaveValue("gpt-6-luna");
    expect(screen.getByLabelText("Target keyword count")).toHaveValue(100);
    expect(screen.getByText("Keywords to ask for per clip (5–40).")).toBeInTheDocument();
    expect(screen.getByText("Quorvella 1.0.1")).toHaveClass("settings-version");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenCalledWith({ provider: "gpt-6-luna", targetKeywordCount: 40, frameSampleSeconds: 1 });
  });

  it("offers the six models by their long names in menu order", () => {
    open({ provider: "claude-haiku", targetKeywordCount: 20, frameSampleSeconds: 5 });
    const options = screen.getAllByRole("option").map((o) => [o.getAttribute("value"), o.textContent]);
    expect(options).toEqual([
      ["claude-haiku", "Claude Haiku (fast, cheap)"],
      ["claude-sonnet", "Claude Sonnet (higher quality)"],
      ["claude-opus", "Claude Opus (highest quality)"],
      ["gpt-6-luna", "GPT-6 Luna (fast, cheap)"],
      ["gpt-6-sol", "GPT-6 Sol (higher quality)"],
      ["gpt-4o", "GPT-4o"],
    ]);
  });

  it("saves typed values read within their bounds", async () => {
    const { onSave } = open({ provider: "claude-haiku", targetKeywordCount: 20, frameSampleSeconds: 5 });
    await userEvent.clear(screen.getByLabelText("Target keyword count"));
    await userEvent.type(screen.getByLabelText("Frame interval (seconds)"), "{Backspace}2.5");
    await userEvent.selectOptions(screen.getByLabelText("AI provider"), "claude-opus");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenCalledWith({ provider: "claude-opus", targetKeywordCount: 5, frameSampleSeconds: 3 });
  });

  it("keeps the opening values for fields holding text that is no number", async () => {
    const { onSave } = open({ provider: "claude-haiku", targetKeywordCount: 20, frameSampleSeconds: 5 });
    // A browser shows such text ("1e", "-") but reports the field's value as empty, flagging it as bad input.
    for (const label of ["Target keyword count", "Frame interval (seconds)"]) {
      const input = screen.getByLabelText<HTMLInputElement>(label);
      await userEvent.clear(input);
      Object.defineProperty(input, "validity", { value: { ...input.validity, badInput: true } });
    }
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenCalledWith({ provider: "claude-haiku", targetKeywordCount: 20, frameSampleSeconds: 5 });
  });

  it("shows and saves the first model when the stored key is not one of the six", async () => {
    const { onSave } = open({ provider: "claude-legacy", targetKeywordCount: 20, frameSampleSeconds: 5 });
    expect(screen.getByLabelText("AI provider")).toHaveValue("claude-haiku");
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenCalledWith({ provider: "claude-haiku", targetKeywordCount: 20, frameSampleSeconds: 5 });
  });

  it("Cancel keeps nothing", async () => {
    const { onSave, onClose } = open({ provider: "claude-haiku", targetKeywordCount: 20, frameSampleSeconds: 5 });
    await userEvent.selectOptions(screen.getByLabelText("AI provider"), "gpt-4o");
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onClose).toHaveBeenCalled();
    expect(onSave).not.toHaveBeenCalled();
  });
});
