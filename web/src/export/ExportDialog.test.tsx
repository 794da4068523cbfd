import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ClipRecord } from "../storage";
import { deferred, installFakeBridge } from "../testing/fakeBridge";
import { ExportDialog } from "./ExportDialog";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: 3, resolution: null, status: "done", title: `T${id}`, ...extra };
}

const FILES = [
  clip("a", { reviewed: true }),
  clip("b"),
  clip("c", { status: "queued", reviewed: true }),
  clip("d", { status: "error", reviewed: true }),
];

function exportButton() {
  return screen.getByRole("button", { name: /^Export|Exporting/ });
}

describe("ExportDialog", () => {
  it("counts analysed clips only and starts on the reviewed ones", async () => {
    render(<ExportDialog files={FILES} onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Export metadata" })).toBeInTheDocument();
    expect(screen.getByRole("radio", { name: /All analyzed clips/ }).closest("label")).toHaveTextContent("2");
    expect(screen.getByRole("radio", { name: /Reviewed only/ })).toBeChecked();
    expect(exportButton()).toHaveTextContent("Export 1 clip");
    expect(screen.getByRole("button", { name: "CSV" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("checkbox", { name: "Filename" })).toBeDisabled();
    expect(screen.getByRole("checkbox", { name: "Duration, resolution, date processed" })).not.toBeChecked();

    await userEvent.click(screen.getByRole("radio", { name: /All analyzed clips/ }));
    expect(exportButton()).toHaveTextContent("Export 2 clips");
  });

  it("disables Export with nothing approved until the scope covers every analysed clip", async () => {
    render(<ExportDialog files={[clip("a"), clip("b")]} onClose={() => {}} />);
    expect(exportButton()).toHaveTextContent("Export 0 clips");
    expect(exportButton()).toBeDisabled();
    await userEvent.click(screen.getByRole("radio", { name: /All analyzed clips/ }));
    expect(exportButton()).toBeEnabled();
  });

  it("writes the CSV of the chosen clips and columns to the chosen path", async () => {
    const bridge = installFakeBridge();
    const saveDialog = vi.fn(async () => "/out/m.csv");
    const writeTextFile = vi.fn(async () => null);
    bridge.saveDialog = saveDialog;
    bridge.writeTextFile = writeTextFile;
    render(<ExportDialog files={FILES} onClose={() => {}} />);
    await userEvent.click(screen.getByRole("checkbox", { name: "Title, description, keywords" }));
    await userEvent.click(screen.getByRole("checkbox", { name: "Location" }));
    await userEvent.click(exportButton());
    await screen.findByText("Exported successfully.");
    expect(saveDialog).toHaveBeenCalledWith({ defaultPath: "quorvella-metadata.csv", filters: [{ name: "CSV", extensions: ["csv"] }] });
    expect(writeTextFile).toHaveBeenCalledWith("/out/m.csv", "Filename\r\na.mp4");
    expect(screen.getByRole("button", { name: "Done" })).toBeInTheDocument();
  });

  it("returns to idle without a notice when the save dialog is cancelled", async () => {
    const bridge = installFakeBridge();
    const answer = deferred<string | null>();
    bridge.saveDialog = () => answer.promise;
    render(<ExportDialog files={FILES} onClose={() => {}} />);
    await userEvent.click(exportButton());
    expect(exportButton()).toHaveTextContent("Exporting…");
    expect(exportButton()).toBeDisabled();
    answer.resolve(null);
    await waitFor(() => expect(exportButton()).toHaveTextContent("Export 1 clip"));
    expect(document.querySelector(".notice")).toBeNull();
    expect(screen.getByRole("button", { name: "Cancel" })).toBeInTheDocument();
  });

  it.each([
    ["the shell's message", "Couldn't write /out/m.csv: Permission denied", "Couldn't write /out/m.csv: Permission denied"],
    ["an error object", new Error("disk full"), "disk full"],
    ["a value without a text", undefined, "Export failed."],
  ])("shows %s when the write fails", async (_label, failure, shown) => {
    const bridge = installFakeBridge();
    bridge.saveDialog = async () => "/out/m.csv";
    bridge.writeTextFile = () => Promise.reject(failure);
    render(<ExportDialog files={FILES} onClose={() => {}} />);
    await userEvent.click(exportButton());
    expect(await screen.findByText(shown)).toHaveClass("notice", "notice-error");
  });

  it("closes from Cancel and Escape", async () => {
    const onClose = vi.fn();
    render(<ExportDialog files={FILES} onClose={onClose} />);
    await userEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
