import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { KeywordVocabulary } from "../storage";
import { VocabularyDialog } from "./VocabularyDialog";
import { addKeyword, removeKeyword } from "./editKeywords";

describe("keyword editing", () => {
  it.each([
    [["a"], " b ", ["a", "b"], true],
    [["a"], "a", ["a"], true],
    [["a"], "A", ["a", "A"], true],
    [["a"], "   ", ["a"], false],
    [[], "", [], false],
  ])("adding to %j the text %j gives %j", (list, typed, expected, clearInput) => {
    expect(addKeyword(list, typed)).toEqual({ keywords: expected, clearInput });
  });

  it("removes every entry equal to the chip's text", () => {
    expect(removeKeyword(["a", "b", "a"], "a")).toEqual(["b"]);
  });
});

describe("vocabulary dialog", () => {
  function open(vocabulary: KeywordVocabulary) {
    const onSave = vi.fn();
    const onClose = vi.fn();
    render(<VocabularyDialog vocabulary={vocabulary} onSave={onSave} onClose={onClose} />);
    return { onSave, onClose, input: screen.getByLabelText("Add keyword") };
  }

  it("adds with Enter, trims, skips duplicates and empties the input", async () => {
    const user = userEvent.setup();
    const { onSave, input } = open({ preferredKeywords: [], styleNotes: "" });
    expect(screen.getByText("No preferred keywords yet — the model will choose its own terms freely.")).toBeInTheDocument();
    // Texts are set whole: what is tested is the field's text when Enter is pressed, not typing key by key.
    const enter = async (text: string) => {
      fireEvent.change(input, { target: { value: text } });
      await user.keyboard("{Enter}");
    };
    input.focus();
    await enter("  aerial  ");
    await enter("aerial");
    expect(input).toHaveValue("");
    await enter("Aerial");
    await enter("   ");
    expect(input).toHaveValue("   ");
    expect(screen.queryByText(/No preferred keywords yet/)).toBeNull();
    fireEvent.change(input, { target: { value: "unconfirmed" } });
    fireEvent.change(screen.getByLabelText("Style notes"), { target: { value: "  calm tone \n " } });
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenCalledWith({ preferredKeywords: ["aerial", "Aerial"], styleNotes: "calm tone" });
  });

  it("removing the last keyword shows the hint again", async () => {
    const { onSave } = open({ preferredKeywords: ["dusk"], styleNotes: "  " });
    await userEvent.click(screen.getByRole("button", { name: "Remove keyword dusk" }));
    expect(screen.getByText(/No preferred keywords yet/)).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onSave).toHaveBeenCalledWith({ preferredKeywords: [], styleNotes: "" });
  });

  it("shows the style notes placeholder", () => {
    open({ preferredKeywords: [], styleNotes: "" });
    expect(screen.getByLabelText("Style notes")).toHaveAttribute(
      "placeholder",
      'Optional guidance, e.g. "avoid camera jargon", "write in British English", "mention time of day if visible".',
    );
  });
});
