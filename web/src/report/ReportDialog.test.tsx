import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { supportMailbox } from "../ui/appInfo";
import type { ClipRecord } from "../storage";
import { installFakeBridge } from "../testing/fakeBridge";
import { ReportDialog } from "./ReportDialog";
import { CUT_OFF_NOTE } from "./reportBody";

const CLIP: ClipRecord = {
  id: "1",
  filename: "a.mp4",
  path: "/v/a.mp4",
  durationSec: 3,
  resolution: null,
  status: "done",
  title: "Harbour",
  description: "Boats ".repeat(400),
  keywords: ["sea"],
};

function preview() {
  return screen.getByLabelText("What the report includes") as HTMLTextAreaElement;
}

function setClipboard(writeText: ((text: string) => Promise<void>) | undefined) {
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: writeText ? { writeText } : undefined,
  });
}

describe("ReportDialog", () => {
  afterEach(() => setClipboard(undefined));

  it("previews the whole body with the chosen reason and details", async () => {
    render(<ReportDialog file={CLIP} model="Claude Sonnet" onClose={() => {}} />);
    expect(screen.getByRole("dialog", { name: "Report an issue" })).toBeInTheDocument();
    expect(screen.getByLabelText("What's the problem?")).toHaveValue("Offensive or inappropriate");
    expect(preview().value.startsWith("Reason: Offensive or inappropriate\nDetails: (none)\n")).toBe(true);
    await userEvent.selectOptions(screen.getByLabelText("What's the problem?"), "Inaccurate or misleading");
    fireEvent.change(screen.getByLabelText("Details (optional)"), { target: { value: "Wrong city" } });
    expect(preview().value.startsWith("Reason: Inaccurate or misleading\nDetails: Wrong city\n")).toBe(true);
    expect(preview().value.endsWith("Model: Claude Sonnet\nQuorvella version: 1.0.1")).toBe(true);
    expect(preview().value).not.toContain(CUT_OFF_NOTE);
  });

  it("sends the subject and the cut body, and says the mail app should open", async () => {
    const bridge = installFakeBridge({ open_report_email: () => null });
    render(<ReportDialog file={CLIP} model={null} onClose={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "Email report" }));
    expect(await screen.findByRole("status")).toHaveTextContent(
      `Your email app should open with the report. If it doesn't, copy the report and send it to ${supportMailbox}.`,
    );
    const [args] = bridge.callsOf("open_report_email");
    expect(args.subject).toBe("Quorvella: AI content report");
    expect(String(args.body).endsWith(CUT_OFF_NOTE)).toBe(true);
    expect(encodeURIComponent(String(args.body)).length).toBeLessThanOrEqual(1800);
    expect(screen.getByRole("status")).toHaveClass("notice", "notice-success", "report-outcome");
  });

  it("shows the host's failure with the address to write to", async () => {
    installFakeBridge({
      open_report_email: () => {
        throw "Couldn't open your email app: no handler.";
      },
    });
    render(<ReportDialog file={CLIP} model={null} onClose={() => {}} />);
    await userEvent.click(screen.getByRole("button", { name: "Email report" }));
    const outcome = await screen.findByRole("status");
    expect(outcome).toHaveTextContent(
      `Couldn't open your email app: no handler. Copy the report and send it to ${supportMailbox}.`,
    );
    expect(outcome).toHaveClass("notice-error");
  });

  it("copies the whole body, not the cut one", async () => {
    const writeText = vi.fn(async () => {});
    setClipboard(writeText);
    render(<ReportDialog file={CLIP} model={null} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Copy report" }));
    expect(await screen.findByRole("status")).toHaveTextContent(`Report copied. Send it to ${supportMailbox}.`);
    expect(writeText).toHaveBeenCalledWith(preview().value);
  });

  it.each([
    ["refuses the write", () => Promise.reject(new DOMException("denied", "NotAllowedError"))],
    ["is missing", undefined],
  ])("says so when the clipboard %s", async (_label, writeText) => {
    setClipboard(writeText);
    render(<ReportDialog file={CLIP} model={null} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Copy report" }));
    expect(await screen.findByRole("status")).toHaveTextContent(
      `Couldn't copy the report. Select the text above and send it to ${supportMailbox}.`,
    );
  });

  it("closes from Close and Escape, not from an action", async () => {
    const onClose = vi.fn();
    installFakeBridge({ open_report_email: () => null });
    render(<ReportDialog file={CLIP} model={null} onClose={onClose} />);
    await userEvent.click(screen.getByRole("button", { name: "Email report" }));
    await screen.findByRole("status");
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(screen.getByText("Close", { selector: ".dialog-footer button" }));
    await userEvent.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
