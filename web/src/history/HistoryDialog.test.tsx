import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { STORAGE_KEYS, loadHistory, type ClipRecord, type HistoryBatch } from "../storage";
import { formatLocalDateTime } from "../usage";
import { HistoryDialog, batchSummary } from "./HistoryDialog";

function clip(id: string, status: ClipRecord["status"]): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: 1, resolution: null, status };
}

const ONE: HistoryBatch = { id: "1-a", savedAt: "2025-03-01T10:00:00.000Z", files: [clip("a", "done")] };
const FOUR: HistoryBatch = {
  id: "2-b",
  savedAt: "not a date",
  files: [clip("b", "done"), clip("c", "error"), clip("d", "done"), clip("e", "done")],
};

/** Hosts the dialog the way the root does, dropping deleted or cleared batches from its list. */
function Host({ initial, onReExport = () => {} }: { initial: HistoryBatch[]; onReExport?: (batch: HistoryBatch) => void }) {
  const [entries, setEntries] = useState(initial);
  return (
    <HistoryDialog
      entries={entries}
      onClose={() => {}}
      onReExport={onReExport}
      onDeleted={(id) => setEntries((current) => current.filter((batch) => batch.id !== id))}
      onCleared={() => setEntries([])}
    />
  );
}

describe("batchSummary", () => {
  it.each([
    [ONE, "1 done"],
    [FOUR, "3 done, 1 failed"],
    [{ id: "x", savedAt: "", files: [clip("q", "queued")] }, "0 done, 1 failed"],
  ])("summarises %#", (batch, expected) => {
    expect(batchSummary(batch)).toBe(expected);
  });
});

describe("HistoryDialog", () => {
  it("lists batches in the given order with their date and counts", () => {
    render(<Host initial={[ONE, FOUR]} />);
    expect(screen.getByRole("dialog", { name: "History" })).toHaveClass("dialog-medium");
    const items = screen.getAllByRole("listitem");
    expect(within(items[0]).getByText(formatLocalDateTime(ONE.savedAt))).toHaveClass("history-item-date");
    expect(within(items[0]).getByText("1 clip · 1 done")).toBeInTheDocument();
    expect(within(items[1]).getByText("not a date")).toBeInTheDocument();
    expect(within(items[1]).getByText("4 clips · 3 done, 1 failed")).toBeInTheDocument();
    expect(within(items[1]).getByRole("button", { name: "Delete batch from not a date" })).toBeInTheDocument();
  });

  it("deletes a batch at once, from storage too, down to the empty state", async () => {
    localStorage.setItem(STORAGE_KEYS.history, JSON.stringify([ONE, FOUR]));
    render(<Host initial={[ONE, FOUR]} />);
    await userEvent.click(screen.getByRole("button", { name: "Delete batch from not a date" }));
    expect(loadHistory()).toEqual([ONE]);
    expect(screen.getAllByRole("listitem")).toHaveLength(1);
    await userEvent.click(screen.getByRole("button", { name: `Delete batch from ${formatLocalDateTime(ONE.savedAt)}` }));
    expect(screen.getByText("No batches yet — finish analyzing a batch and it'll show up here.")).toHaveClass("empty-state");
    expect(screen.getByRole("button", { name: "Clear history" })).toBeDisabled();
  });

  it("hands a batch to re-export", async () => {
    const onReExport = vi.fn();
    render(<Host initial={[ONE, FOUR]} onReExport={onReExport} />);
    await userEvent.click(within(screen.getAllByRole("listitem")[1]).getByRole("button", { name: "Re-export" }));
    expect(onReExport).toHaveBeenCalledWith(FOUR);
  });

  it("asks before clearing everything", async () => {
    localStorage.setItem(STORAGE_KEYS.history, JSON.stringify([ONE]));
    render(<Host initial={[ONE]} />);
    await userEvent.click(screen.getByRole("button", { name: "Clear history" }));
    expect(screen.getByRole("alertdialog", { name: "Clear history?" })).toHaveTextContent(
      "This removes all 1 saved batches. It can't be undone.",
    );
    await userEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Clear history" }));
    expect(localStorage.getItem(STORAGE_KEYS.history)).toBeNull();
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(screen.getByText(/No batches yet/)).toBeInTheDocument();
  });

  it("closes from Close", async () => {
    const onClose = vi.fn();
    render(<HistoryDialog entries={[]} onClose={onClose} onReExport={() => {}} onDeleted={() => {}} onCleared={() => {}} />);
    await userEvent.click(screen.getByText("Close", { selector: ".dialog-footer button" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("keeps the keyboard focus on a delete button, then on Close, as batches are deleted with the keyboard", async () => {
    const user = userEvent.setup();
    const batch = (day: number): HistoryBatch => ({ ...ONE, id: `${day}-x`, savedAt: `2025-03-0${day}T10:00:00.000Z` });
    render(<Host initial={[batch(1), batch(2), batch(3)]} />);
    const deleteOf = (day: number) =>
      screen.getByRole("button", { name: `Delete batch from ${formatLocalDateTime(batch(day).savedAt)}` });
    deleteOf(1).focus();
    await user.keyboard("{Enter}");
    expect(document.activeElement).toBe(deleteOf(2));
    deleteOf(3).focus();
    await user.keyboard("{Enter}");
    expect(document.activeElement).toBe(deleteOf(2));
    await user.keyboard("{Enter}");
    expect(screen.getByText("No batches yet — finish analyzing a batch and it'll show up here.")).toBeInTheDocument();
    expect(document.activeElement).toBe(screen.getByText("Close", { selector: ".dialog-footer button" }));
  });
});
