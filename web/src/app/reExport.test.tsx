import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { AppRoot } from "./AppRoot";
import { STORAGE_KEYS, type ClipRecord, type HistoryBatch } from "../storage";
import { deferred, installFakeBridge } from "../testing/fakeBridge";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: 4, resolution: "1280x720", status: "done", ...extra };
}

function scopeCounts(dialog: HTMLElement) {
  const count = (name: RegExp) => within(dialog).getByRole("radio", { name }).closest("label")!.querySelector(".option-count")!.textContent;
  return [count(/All analyzed clips/), count(/Reviewed only/)];
}

describe("re-export from History", () => {
  it("closes History, exports the batch's saved records, and later exports show the live queue", async () => {
    const batch: HistoryBatch = {
      id: "1-a",
      savedAt: "2025-03-01T10:00:00.000Z",
      files: [clip("a", { reviewed: true }), clip("b"), clip("c"), clip("d", { status: "error" })],
    };
    localStorage.setItem(STORAGE_KEYS.onboardingComplete, "true");
    localStorage.setItem(STORAGE_KEYS.history, JSON.stringify([batch]));
    localStorage.setItem(STORAGE_KEYS.queue, JSON.stringify([clip("live", { reviewed: true })]));
    const status = deferred();
    installFakeBridge({ api_key_status: () => status.promise });
    render(<AppRoot />);
    await act(async () => status.resolve({ claude: true }));

    // Queries look inside the part of the page that holds the control: a query over the whole app computes the
    // name of every control on it.
    const sidebar = screen.getByRole("navigation", { name: "Main" });
    await userEvent.click(within(sidebar).getByRole("button", { name: "History" }));
    const history = screen.getByRole("dialog", { name: "History" });
    await userEvent.click(within(history).getByRole("button", { name: "Re-export" }));
    expect(history).not.toBeInTheDocument();
    const exportDialog = screen.getByRole("dialog", { name: "Export metadata" });
    expect(scopeCounts(exportDialog)).toEqual(["3", "1"]);
    expect(within(exportDialog).getByRole("radio", { name: /Reviewed only/ })).toBeChecked();

    await userEvent.click(within(exportDialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await userEvent.click(within(sidebar).getByRole("button", { name: /^Review/ }));
    const header = screen.getByRole("heading", { level: 1, name: "Review" }).closest("header")!;
    await userEvent.click(within(header).getByRole("button", { name: "Export" }));
    expect(scopeCounts(screen.getByRole("dialog", { name: "Export metadata" }))).toEqual(["1", "1"]);
  });
});
