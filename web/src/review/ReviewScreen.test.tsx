import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FilesSetter } from "../ui/filesState";
import { STORAGE_KEYS, type ClipRecord } from "../storage";
import { installFakeBridge, type FakeBridge } from "../testing/fakeBridge";
import { ReviewScreen } from "./ReviewScreen";
import { nextToReview } from "./reviewState";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return {
    id,
    filename: `${id}.mp4`,
    path: `/home/ana/clips/${id}.mp4`,
    durationSec: 10,
    resolution: "1920x1080",
    status: "done",
    title: `Title ${id}`,
    description: `Description ${id}`,
    keywords: ["sea"],
    location: "Brest",
    ...extra,
  };
}

let latest: ClipRecord[] = [];
let setFilesFromOutside: FilesSetter = () => {};

/** Holds the queue the way the root does, so edits come back as new props. */
function Host({ initial, target = 20, onExport = () => {} }: { initial: ClipRecord[]; target?: number; onExport?: () => void }) {
  const [files, setFiles] = useState(initial);
  latest = files;
  setFilesFromOutside = setFiles;
  return <ReviewScreen files={files} setFiles={setFiles} onExport={onExport} targetKeywordCount={target} />;
}

/** Shows the screen and waits for its first frames, so their answers land before the test goes on. */
async function renderHost(props: Parameters<typeof Host>[0]) {
  const view = render(<Host {...props} />);
  await framesShown();
  return view;
}

function currentTitle() {
  return (screen.getByLabelText("Title") as HTMLInputElement).value;
}

function listEntry(title: string): HTMLElement {
  return within(screen.getByRole("list", { name: "Analyzed clips" })).getByText(title).closest("button")!;
}

function ctrlEnter() {
  fireEvent.keyDown(window, { key: "Enter", ctrlKey: true });
}

/** Waits until every thumbnail on screen shows its frame, so no answer lands after the step that asked for it. */
async function framesShown() {
  await waitFor(() => {
    for (const thumbnail of document.querySelectorAll(".thumbnail")) expect(thumbnail.querySelector("img")).not.toBeNull();
  });
}

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge({ video_thumbnail: () => "data:image/jpeg;base64,AA" });
});

describe("nextToReview", () => {
  const list = (flags: boolean[]) => flags.map((reviewed, i) => clip(String(i), { reviewed }));
  it.each([
    [[false, false, false, false], 2, "3"],
    [[false, false, false, false], 3, "0"],
    [[false, true, false], 0, "2"],
    [[true, true, false], 2, null],
    [[false], 0, null],
  ])("from %j at %i goes to %s", (flags, index, expected) => {
    expect(nextToReview(list(flags), index)?.id ?? null).toBe(expected);
  });
});

describe("ReviewScreen", () => {
  it("shows the empty state without an Export button, and the shortcut does nothing", () => {
    const setFiles = vi.fn();
    render(<ReviewScreen files={[clip("q", { status: "queued" })]} setFiles={setFiles} onExport={() => {}} targetKeywordCount={20} />);
    expect(screen.getByText("Nothing to review yet — run an analysis from the Queue first.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Export" })).toBeNull();
    ctrlEnter();
    expect(setFiles).not.toHaveBeenCalled();
  });

  it("lists done clips only and opens Export", async () => {
    const onExport = vi.fn();
    await renderHost({ initial: [clip("a"), clip("q", { status: "queued" }), clip("b", { title: "", reviewed: true }), clip("e", { status: "error" })], onExport });
    const items = within(screen.getByRole("list", { name: "Analyzed clips" })).getAllByRole("listitem");
    expect(items).toHaveLength(2);
    expect(items[0]).toHaveAttribute("aria-current", "true");
    expect(within(items[1]).getByText("Untitled")).toBeInTheDocument();
    expect(within(items[1]).getByRole("img", { name: "Reviewed" })).toBeInTheDocument();
    expect(screen.getByText("1 of 2 reviewed")).toBeInTheDocument();
    await userEvent.click(items[1]);
    expect(currentTitle()).toBe("");
    await userEvent.click(screen.getByRole("button", { name: "Export" }));
    expect(onExport).toHaveBeenCalledTimes(1);
  });

  it("approving moves on to the next unapproved clip, wrapping to the start", async () => {
    await renderHost({ initial: [clip("a"), clip("b"), clip("c"), clip("d")] });
    await userEvent.click(listEntry("Title c"));
    await userEvent.click(screen.getByRole("button", { name: "Approve" }));
    expect(currentTitle()).toBe("Title d");
    ctrlEnter();
    expect(currentTitle()).toBe("Title a");
    expect(latest.map((c) => c.reviewed)).toEqual([undefined, undefined, true, true]);
    expect(screen.getByText("2 of 4 reviewed")).toBeInTheDocument();

    await userEvent.click(listEntry("Title c"));
    await userEvent.click(screen.getByRole("button", { name: "Approved" }));
    expect(currentTitle()).toBe("Title c");
    expect(latest[2].reviewed).toBe(false);
  });

  it("skips approved clips and stays when every other clip is approved", async () => {
    await renderHost({ initial: [clip("a"), clip("b", { reviewed: true }), clip("c"), clip("d", { reviewed: true })] });
    await userEvent.click(screen.getByRole("button", { name: "Approve" }));
    expect(currentTitle()).toBe("Title c");
    await userEvent.click(screen.getByRole("button", { name: "Approve" }));
    expect(currentTitle()).toBe("Title c");
    expect(screen.getByRole("button", { name: "Approved" })).toHaveAttribute("aria-pressed", "true");
  });

  it("steps without wrapping, and one clip disables both steps", async () => {
    const { unmount } = await renderHost({ initial: [clip("a"), clip("b")] });
    expect(screen.getByRole("button", { name: "Previous" })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(currentTitle()).toBe("Title b");
    expect(screen.getByRole("button", { name: "Next" })).toBeDisabled();
    unmount();
    await renderHost({ initial: [clip("a")] });
    expect(screen.getByRole("button", { name: "Previous" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Next" })).toBeDisabled();
  });

  it("keeps the keyboard focus in the footer when Next or Previous reaches the end", async () => {
    const user = userEvent.setup();
    await renderHost({ initial: [clip("a"), clip("b")] });
    screen.getByRole("button", { name: "Next" }).focus();
    await user.keyboard("{Enter}");
    expect(currentTitle()).toBe("Title b");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Approve" }));
    screen.getByRole("button", { name: "Previous" }).focus();
    await user.keyboard("{Enter}");
    expect(currentTitle()).toBe("Title a");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Next" }));
    await framesShown();
  });

  it("writes field edits into the current record only, untrimmed", async () => {
    await renderHost({ initial: [clip("a", { reviewed: true }), clip("b")] });
    fireEvent.change(screen.getByLabelText("Title"), { target: { value: " New title " } });
    fireEvent.change(screen.getByLabelText("Description"), { target: { value: "Line 1\nLine 2" } });
    fireEvent.change(screen.getByLabelText("Location"), { target: { value: "" } });
    expect(latest[0]).toEqual({ ...clip("a", { reviewed: true }), title: " New title ", description: "Line 1\nLine 2", location: "" });
    expect(latest[1]).toEqual(clip("b"));
  });

  it("adds and removes keywords by the rules", async () => {
    await renderHost({ initial: [clip("a", { keywords: ["sea", "Boat", "sea"] })] });
    const user = userEvent.setup();
    const input = screen.getByRole("textbox", { name: "Add keyword" });
    // Texts are set whole: what is tested is the field's text when Enter is pressed.
    const enter = async (text: string) => {
      fireEvent.change(input, { target: { value: text } });
      await user.keyboard("{Enter}");
    };
    input.focus();
    await enter("   ");
    expect(input).toHaveValue("   ");
    await enter(" Boat ");
    expect(input).toHaveValue("");
    expect(latest[0].keywords).toEqual(["sea", "Boat", "sea"]);
    await enter("boat");
    expect(latest[0].keywords).toEqual(["sea", "Boat", "sea", "boat"]);
    await userEvent.click(screen.getAllByRole("button", { name: "Remove keyword sea" })[0]);
    expect(latest[0].keywords).toEqual(["Boat", "boat"]);
  });

  it("approves and adds nothing on Ctrl+Enter in the keyword input", async () => {
    await renderHost({ initial: [clip("a"), clip("b")] });
    const input = screen.getByRole("textbox", { name: "Add keyword" });
    await userEvent.type(input, "dusk");
    fireEvent.keyDown(input, { key: "Enter", ctrlKey: true });
    expect(latest[0]).toEqual({ ...clip("a"), reviewed: true });
    expect(currentTitle()).toBe("Title b");
    await framesShown();
    expect(screen.getByRole("textbox", { name: "Add keyword" })).toHaveValue("");
  });

  it.each([
    [20, "12 / 20"],
    [0, "12"],
  ])("counts keywords against a target of %i", async (target, shown) => {
    await renderHost({ initial: [clip("a", { keywords: Array.from({ length: 12 }, (_, i) => `k${i}`) })], target });
    expect(screen.getByText(shown)).toHaveClass("field-count");
  });

  it("chooses a strip frame for the preview, and a second click clears it", async () => {
    await renderHost({ initial: [clip("a", { durationSec: 100 })] });
    const frames = screen.getAllByRole("button", { name: /^Preview frame at / });
    expect(frames.map((f) => f.getAttribute("aria-label"))).toEqual([
      "Preview frame at 0:10",
      "Preview frame at 0:30",
      "Preview frame at 0:50",
      "Preview frame at 1:10",
      "Preview frame at 1:30",
    ]);
    await userEvent.click(frames[3]);
    expect(frames[3]).toHaveAttribute("aria-pressed", "true");
    await waitFor(() => expect(bridge.callsOf("video_thumbnail")).toContainEqual({ path: "/home/ana/clips/a.mp4", atSec: 70, width: 640 }));
    await userEvent.click(frames[3]);
    expect(frames[3]).toHaveAttribute("aria-pressed", "false");
    expect(screen.getByText("Folder").nextSibling).toHaveTextContent("~/clips");
  });

  it("shows a clip of unknown duration without strip or badge", () => {
    render(<Host initial={[clip("a", { durationSec: null, resolution: null })]} />);
    expect(screen.queryByRole("button", { name: /^Preview frame at / })).toBeNull();
    expect(document.querySelector(".review-preview-badge")).toBeNull();
    expect(screen.getByText("Duration").nextSibling).toHaveTextContent("—");
    expect(screen.getByText("Resolution").nextSibling).toHaveTextContent("—");
  });

  it("shows the placeholder in the preview on moving to a clip of unknown duration", async () => {
    render(<Host initial={[clip("a"), clip("b", { durationSec: null })]} />);
    const preview = () => document.querySelector(".review-preview")!;
    await waitFor(() => expect(preview().querySelector("img")).not.toBeNull());
    await userEvent.click(screen.getByRole("button", { name: "Next" }));
    expect(currentTitle()).toBe("Title b");
    expect(preview().querySelector("img")).toBeNull();
    expect(preview().querySelector(".ti-movie")).not.toBeNull();
  });

  it("falls back to the first done clip when the current one leaves the queue", async () => {
    await renderHost({ initial: [clip("a"), clip("b"), clip("c")] });
    await userEvent.click(listEntry("Title b"));
    act(() => setFilesFromOutside((files) => files.filter((c) => c.id !== "b")));
    expect(currentTitle()).toBe("Title a");
    await framesShown();
  });

  it("opens the report for the current clip with its model, and the shortcut rests meanwhile", async () => {
    localStorage.setItem(
      STORAGE_KEYS.usageLog,
      JSON.stringify([{ timestamp: "2025-01-01T00:00:00.000Z", filename: "a.mp4", provider: "claude-sonnet", frameCount: 2, estimatedCost: 0, status: "done" }]),
    );
    await renderHost({ initial: [clip("a"), clip("b")] });
    await userEvent.click(screen.getByRole("button", { name: "Report an issue" }));
    const preview = screen.getByLabelText("What the report includes") as HTMLTextAreaElement;
    expect(preview.value).toContain("Title: Title a");
    expect(preview.value).toContain("Model: Claude Sonnet");
    ctrlEnter();
    expect(latest[0].reviewed).toBeUndefined();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    ctrlEnter();
    expect(latest[0].reviewed).toBe(true);
    await framesShown();
  });
});
