import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { STORAGE_KEYS, type UsageEntry } from "../storage";
import { installFakeBridge } from "../testing/fakeBridge";
import { formatLocalDateTime } from "./formatLocalDateTime";
import { UsageDialog } from "./UsageDialog";
import { sortUsageEntries } from "./usageFigures";

function entry(timestamp: string, extra: Partial<UsageEntry> = {}): UsageEntry {
  return { timestamp, filename: "a.mp4", provider: "claude-haiku", frameCount: 12, estimatedCost: 0.0025118, status: "done", ...extra };
}

const LOG = [
  entry("2025-01-01T10:00:00.000Z", { filename: "old.mp4" }),
  entry("2025-03-01T10:00:00.000Z", { filename: "new.mp4", provider: "gpt-6-sol", estimatedCost: 0.05606 }),
  entry("2025-02-01T10:00:00.000Z", { filename: "mid.mov", provider: "someone", frameCount: 0, estimatedCost: 0, status: "error" }),
];

function bodyRows() {
  return within(screen.getByRole("table")).getAllByRole("row").slice(1);
}

describe("formatLocalDateTime", () => {
  it("formats a stored time with the locale's medium date and short time", () => {
    const expected = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" }).format(
      new Date("2025-03-01T10:00:00.000Z"),
    );
    expect(formatLocalDateTime("2025-03-01T10:00:00.000Z")).toBe(expected);
  });

  it.each(["", "yesterday", "2025-13-45"])("gives %j back as it is", (text) => {
    expect(formatLocalDateTime(text)).toBe(text);
  });
});

describe("sortUsageEntries", () => {
  it("puts the newest first and keeps equal times in stored order", () => {
    const same = "2025-02-02T00:00:00.000Z";
    const sorted = sortUsageEntries([entry(same, { filename: "1" }), entry("2025-01-01T00:00:00.000Z"), entry(same, { filename: "2" })]);
    expect(sorted.map((e) => e.filename)).toEqual(["1", "2", "a.mp4"]);
  });
});

describe("UsageDialog", () => {
  it("shows the figures and the entries newest first", () => {
    render(<UsageDialog entries={LOG} onClose={() => {}} onCleared={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Usage" })).toHaveClass("dialog-wide");
    expect(screen.getByText("clips analyzed · 2 done, 1 failed")).toBeInTheDocument();
    expect(screen.getByText("$0.06")).toBeInTheDocument();
    const rows = bodyRows();
    expect(rows.map((row) => within(row).getAllByRole("cell")[1].textContent)).toEqual(["new.mp4", "mid.mov", "old.mp4"]);
    expect(within(rows[0]).getAllByRole("cell").map((cell) => cell.textContent)).toEqual([
      formatLocalDateTime("2025-03-01T10:00:00.000Z"),
      "new.mp4",
      "GPT-6 Sol",
      "12",
      "$0.056",
      "Done",
    ]);
    expect(within(rows[1]).getAllByRole("cell")[2]).toHaveTextContent("");
    expect(within(rows[1]).getByText("Error")).toHaveClass("pill", "pill-danger");
    expect(within(rows[2]).getByText("$0.003")).toBeInTheDocument();
  });

  it("labels a log without failures plainly, and shows an empty log with both actions off", () => {
    const { unmount } = render(<UsageDialog entries={[entry("2025-01-01T00:00:00.000Z")]} onClose={() => {}} onCleared={() => {}} />);
    expect(screen.getByText("clips analyzed")).toBeInTheDocument();
    unmount();
    render(<UsageDialog entries={[]} onClose={() => {}} onCleared={() => {}} />);
    expect(screen.getByText("No analyses recorded yet.")).toHaveClass("empty-state");
    expect(screen.getByText("$0.00")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Clear log" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Export CSV" })).toBeDisabled();
  });

  it("exports the sorted log as CSV under its default name", async () => {
    const bridge = installFakeBridge();
    const saveDialog = vi.fn(async () => "/out/u.csv");
    const writeTextFile = vi.fn(async () => null);
    bridge.saveDialog = saveDialog;
    bridge.writeTextFile = writeTextFile;
    render(<UsageDialog entries={LOG} onClose={() => {}} onCleared={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    expect(saveDialog).toHaveBeenCalledWith({ defaultPath: "quorvella-usage-log.csv", filters: [{ name: "CSV", extensions: ["csv"] }] });
    const text = (writeTextFile.mock.calls[0] as unknown[])[1] as string;
    expect(text.split("\r\n").map((line) => line.split(",")[1])).toEqual(["Filename", "new.mp4", "mid.mov", "old.mp4"]);
    expect(text).toContain(",old.mp4,claude-haiku,12,0.0025,done");
    expect(document.querySelector(".notice")).toBeNull();
  });

  it("shows one message for any export failure", async () => {
    const bridge = installFakeBridge();
    bridge.saveDialog = () => Promise.reject("Couldn't show the save dialog: no display");
    render(<UsageDialog entries={LOG} onClose={() => {}} onCleared={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    expect(await screen.findByText("Couldn't export the usage log.")).toHaveClass("notice", "notice-error");
    expect(screen.getByRole("button", { name: "Export CSV" })).toBeEnabled();
  });

  it("asks before clearing, and Escape closes only the question", async () => {
    localStorage.setItem(STORAGE_KEYS.usageLog, JSON.stringify(LOG));
    const onClose = vi.fn();
    const onCleared = vi.fn();
    render(<UsageDialog entries={[LOG[0]]} onClose={onClose} onCleared={onCleared} />);
    await userEvent.click(screen.getByRole("button", { name: "Clear log" }));
    const confirm = screen.getByRole("alertdialog", { name: "Clear usage log?" });
    expect(confirm).toHaveTextContent("This removes all 1 entries. It can't be undone.");
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();

    await userEvent.click(screen.getByRole("button", { name: "Clear log" }));
    await userEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "Clear log" }));
    expect(onCleared).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem(STORAGE_KEYS.usageLog)).toBeNull();
    expect(screen.queryByRole("alertdialog")).toBeNull();
  });
});
