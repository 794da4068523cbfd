import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { DialogFrame } from "./Dialog";

function Host({ onOuterClose }: { onOuterClose: () => void }) {
  const [confirming, setConfirming] = useState(false);
  return (
    <DialogFrame
      titleId="usage-title"
      title="Usage"
      width="dialog-wide"
      onClose={onOuterClose}
      footer={
        <button type="button" onClick={() => setConfirming(true)}>
          Clear log
        </button>
      }
    >
      <input aria-label="Filter" />
      {confirming && (
        <ConfirmDialog
          title="Clear usage log?"
          message="This cannot be undone."
          confirmLabel="Clear"
          destructive
          onConfirm={() => setConfirming(false)}
          onCancel={() => setConfirming(false)}
        />
      )}
    </DialogFrame>
  );
}

describe("dialog frame", () => {
  it("is a labelled modal dialog whose close button and Escape close it", async () => {
    const onClose = vi.fn();
    render(<Host onOuterClose={onClose} />);
    const dialog = screen.getByRole("dialog", { name: "Usage" });
    expect(dialog).toHaveAttribute("aria-modal", "true");
    expect(dialog).toHaveClass("dialog", "dialog-wide");
    await userEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.type(screen.getByLabelText("Filter"), "abc{Escape}");
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("lets Escape close only the confirm dialog over it", async () => {
    const onClose = vi.fn();
    render(<Host onOuterClose={onClose} />);
    await userEvent.click(screen.getByRole("button", { name: "Clear log" }));
    const confirm = screen.getByRole("alertdialog", { name: "Clear usage log?" });
    expect(confirm).toHaveAccessibleDescription("This cannot be undone.");
    expect(screen.getByRole("button", { name: "Cancel" })).toHaveFocus();
    expect(screen.getByRole("button", { name: "Clear" })).toHaveClass("btn", "btn-danger");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("gives a confirm that is not destructive the primary button", () => {
    render(
      <ConfirmDialog title="T" message="M" confirmLabel="Go" onConfirm={() => {}} onCancel={() => {}} />,
    );
    expect(screen.getByRole("button", { name: "Go" })).toHaveClass("btn", "btn-primary");
  });
});
