import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import { DialogFrame } from "./Dialog";
import { nextFocusIndex } from "./dialogFocus";

/** The confirm step of clearing a log, closed by either of its buttons. */
function ClearLogConfirm({ onDone }: { onDone: () => void }) {
  return (
    <ConfirmDialog
      title="Clear usage log?"
      message="This cannot be undone."
      confirmLabel="Clear"
      destructive
      onConfirm={onDone}
      onCancel={onDone}
    />
  );
}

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
      {confirming && <ClearLogConfirm onDone={() => setConfirming(false)} />}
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

describe("nextFocusIndex", () => {
  it.each([
    { count: 3, focused: 0, backwards: false, next: 1 },
    { count: 3, focused: 2, backwards: false, next: 0 },
    { count: 3, focused: 0, backwards: true, next: 2 },
    { count: 3, focused: 1, backwards: true, next: 0 },
    { count: 3, focused: -1, backwards: false, next: 0 },
    { count: 3, focused: -1, backwards: true, next: 2 },
    { count: 1, focused: 0, backwards: false, next: 0 },
    { count: 0, focused: -1, backwards: false, next: -1 },
  ])("moves from $focused of $count (backwards: $backwards) to $next", ({ count, focused, backwards, next }) => {
    expect(nextFocusIndex(count, focused, backwards)).toBe(next);
  });
});

/** A page with a button behind a dialog that holds a field and a confirm step. */
function Page() {
  const [open, setOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open usage
      </button>
      <button type="button">Clear all</button>
      {open && (
        <DialogFrame
          titleId="usage-title"
          title="Usage"
          onClose={() => setOpen(false)}
          footer={
            <>
              <button type="button" disabled>
                Export CSV
              </button>
              <button type="button" onClick={() => setConfirming(true)}>
                Clear log
              </button>
            </>
          }
          layered={confirming && <ClearLogConfirm onDone={() => setConfirming(false)} />}
        >
          <input aria-label="Filter" />
        </DialogFrame>
      )}
    </>
  );
}

async function openUsage() {
  const opener = screen.getByRole("button", { name: "Open usage" });
  opener.focus();
  await userEvent.keyboard("{Enter}");
  return opener;
}

describe("dialog focus", () => {
  it("takes the focus on opening and gives it back on closing", async () => {
    render(<Page />);
    const opener = await openUsage();
    const dialog = screen.getByRole("dialog", { name: "Usage" });
    expect(dialog).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opener).toHaveFocus();
  });

  it("keeps Tab and Shift+Tab among the dialog's enabled controls", async () => {
    render(<Page />);
    await openUsage();
    const visited: (string | null)[] = [];
    for (let step = 0; step < 5; step += 1) {
      await userEvent.tab();
      visited.push(document.activeElement?.getAttribute("aria-label") || document.activeElement?.textContent || null);
    }
    expect(visited).toEqual(["Close", "Filter", "Clear log", "Close", "Filter"]);
    await userEvent.tab({ shift: true });
    await userEvent.tab({ shift: true });
    expect(screen.getByRole("button", { name: "Clear log" })).toHaveFocus();
  });

  it("takes Shift+Tab as WebKitGTK reports it, with no key name but the Tab key's code", async () => {
    render(<Page />);
    await openUsage();
    screen.getByRole("button", { name: "Close" }).focus();
    fireEvent.keyDown(window, { key: "Unidentified", code: "Tab", shiftKey: true });
    expect(screen.getByRole("button", { name: "Clear log" })).toHaveFocus();
  });

  it("brings focus that strays behind the dialog back into it", async () => {
    render(<Page />);
    await openUsage();
    screen.getByRole("button", { name: "Clear all" }).focus();
    expect(screen.getByRole("dialog", { name: "Usage" })).toHaveFocus();
  });

  it("holds the keyboard in a confirm dialog over it, then returns to the button that asked", async () => {
    render(<Page />);
    await openUsage();
    const clearLog = screen.getByRole("button", { name: "Clear log" });
    clearLog.focus();
    await userEvent.keyboard("{Enter}");
    const cancel = screen.getByRole("button", { name: "Cancel" });
    expect(cancel).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "Clear" })).toHaveFocus();
    await userEvent.tab();
    expect(cancel).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(screen.getByRole("button", { name: "Clear" })).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(clearLog).toHaveFocus();
  });
});
