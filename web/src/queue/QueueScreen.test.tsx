import { act, cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { StrictMode, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { DragDropEvent } from "../commands";
import { DEFAULT_SETTINGS, DEFAULT_VOCABULARY, type AnalysisSettings, type ClipRecord } from "../storage";
import { deferred, installFakeBridge, type CommandHandler } from "../testing/fakeBridge";
import { QueueScreen } from "./QueueScreen";
import { setRunInProgress } from "./runState";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/home/ana/v/${id}.mp4`, durationSec: 60, resolution: "1920x1080", status: "queued", ...extra };
}

function renderScreen(initial: ClipRecord[], options: { apiKeys?: object; settings?: AnalysisSettings } = {}) {
  const handle = { files: initial, settingsChanges: [] as AnalysisSettings[], reviews: 0 };
  function Holder() {
    const [files, setFiles] = useState(initial);
    handle.files = files;
    return (
      <QueueScreen
        files={files}
        setFiles={setFiles}
        onOpenReview={() => (handle.reviews += 1)}
        apiKeys={options.apiKeys ?? { claude: true }}
        settings={options.settings ?? DEFAULT_SETTINGS}
        onSettingsChange={(next) => handle.settingsChanges.push(next)}
        vocabulary={DEFAULT_VOCABULARY}
      />
    );
  }
  const view = render(
    <StrictMode>
      <Holder />
    </StrictMode>,
  );
  return { handle, ...view };
}

// The screen goes first: a run left pending ends with the test, and its flag must not update a screen still shown.
afterEach(() => {
  cleanup();
  setRunInProgress(false);
});

const button = (name: string | RegExp) => screen.getByRole("button", { name });

describe("the queue screen", () => {
  it("an empty queue offers the drop zone, adds chosen videos and probes exactly those", async () => {
    const bridge = installFakeBridge({
      probe_video: ({ path }) =>
        path === "/v/a.mp4" ? { durationSec: 7325, width: 1920, height: 1080 } : { durationSec: null, width: 0, height: 0 },
    });
    bridge.openDialog = vi.fn(async () => ["/v/a.mp4", "/v/readme.txt", "/v/b.MOV"]);
    const { handle, container } = renderScreen([]);

    expect(screen.getByRole("heading", { name: "Drop clips to get started" })).toBeInTheDocument();
    expect(screen.getByText("MP4 · MOV · MKV · AVI · MXF")).toHaveClass("dropzone-formats", "mono");
    expect(button("Start analysis")).toBeDisabled();
    expect(screen.queryByRole("button", { name: "Clear all" })).toBeNull();
    expect(screen.queryByRole("table")).toBeNull();
    expect(container.querySelector(".footer-cost")).toHaveTextContent("Est. cost $0.00");
    expect(screen.queryByRole("progressbar")).toBeNull();

    await userEvent.click(button("Choose clips"));
    await waitFor(() => expect(handle.files[0]?.durationSec).toBe(7325));
    expect(bridge.openDialog).toHaveBeenCalledWith({
      multiple: true,
      filters: [{ name: "Video", extensions: ["mp4", "mov", "mkv", "avi", "mxf"] }],
    });
    expect(bridge.callsOf("probe_video")).toEqual([{ path: "/v/a.mp4" }, { path: "/v/b.MOV" }]);
    expect(handle.files.map((c) => [c.filename, c.durationSec, c.resolution])).toEqual([
      ["a.mp4", 7325, "1920x1080"],
      ["b.MOV", null, null],
    ]);
    expect(screen.getByText("2 clips")).toHaveClass("screen-subtitle");
    const rows = within(screen.getByRole("table", { name: "Clips" })).getAllByRole("row");
    expect(rows.map((row) => row.textContent)).toEqual([
      "ClipDurationResolutionStatus",
      "a.mp4/v2:02:051920×1080Queued",
      "b.MOV/v——Queued",
    ]);
  });

  it("shows each row's clip, times, status and remove button", async () => {
    installFakeBridge({ probe_video: () => ({ durationSec: null, width: null, height: null }) });
    const files = [
      clip("q", { durationSec: 59.5 }),
      clip("a", { status: "analyzing" }),
      clip("d", { status: "done", title: "Harbour at dusk" }),
      clip("e", { status: "error", errorMessage: "ffmpeg failed" }),
    ];
    const { container } = renderScreen(files);
    const rows = screen.getAllByRole("row").slice(1);
    expect(within(rows[0]).getByText("1:00")).toHaveClass("mono", "queue-meta");
    expect(within(rows[0]).getByText("1920×1080")).toBeInTheDocument();
    expect(within(rows[0]).getByText("~/v")).toHaveAttribute("title", "/home/ana/v/q.mp4");
    expect(within(rows[0]).getByText("Queued")).toHaveClass("pill");
    expect(rows[1]).toHaveClass("queue-row", "queue-row-active");
    expect(within(rows[1]).getByText("Analyzing…")).toHaveClass("queue-progress");
    expect(rows[1].querySelector(".progress.progress-indeterminate")).not.toBeNull();
    expect(within(rows[2]).getByText("Harbour at dusk")).toHaveAttribute("title", "Harbour at dusk");
    expect(within(rows[2]).getByText("Done")).toHaveClass("pill", "pill-success");
    expect(within(rows[3]).getByRole("button", { name: /Failed/ })).toHaveAttribute("title", "ffmpeg failed");
    expect(screen.getByRole("columnheader", { name: "Actions" })).toBeInTheDocument();
    expect(container.querySelectorAll(".queue-thumb")).toHaveLength(4);

    const progress = screen.getByRole("progressbar", { name: "Batch progress" });
    expect(progress).toHaveAttribute("aria-valuenow", "1");
    expect(progress).toHaveAttribute("aria-valuemax", "4");
    expect(progress.firstElementChild).toHaveStyle({ width: "25%" });
    expect(screen.getByText("1 / 4")).toHaveClass("mono");
    expect(button(/Review 1 result$/)).toBeInTheDocument();
  });

  it("removes one clip, clears the queue, and stores the chosen model", async () => {
    installFakeBridge();
    const { handle } = renderScreen([clip("a"), clip("b")]);
    await userEvent.click(button("Remove a.mp4"));
    expect(handle.files.map((c) => c.id)).toEqual(["b"]);
    await userEvent.selectOptions(screen.getByLabelText("AI provider"), "GPT-6 Sol");
    expect(handle.settingsChanges).toEqual([{ ...DEFAULT_SETTINGS, provider: "gpt-6-sol" }]);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Claude Haiku",
      "Claude Sonnet",
      "Claude Opus",
      "GPT-6 Luna",
      "GPT-6 Sol",
      "GPT-4o",
    ]);
    await userEvent.click(button("Clear all"));
    expect(handle.files).toEqual([]);
  });

  it("probes clips of unknown duration and size once each time it is shown, and merges answers by id", async () => {
    const answer = deferred<unknown>();
    const bridge = installFakeBridge({ probe_video: () => answer.promise });
    const { handle, unmount } = renderScreen([clip("known"), clip("u", { durationSec: null, resolution: null })]);
    expect(bridge.callsOf("probe_video")).toEqual([{ path: "/home/ana/v/u.mp4" }]);
    await userEvent.click(button("Remove u.mp4"));
    await act(async () => answer.resolve({ durationSec: 12, width: 640, height: 480 }));
    expect(handle.files.map((c) => c.id)).toEqual(["known"]);
    unmount();
  });

  it("probes a drop of many clips at once and shows each answer by id as it comes, in any order", async () => {
    const answers = new Map<string, ReturnType<typeof deferred<unknown>>>();
    const bridge = installFakeBridge({
      probe_video: ({ path }) => {
        answers.set(String(path), deferred<unknown>());
        return answers.get(String(path))!.promise;
      },
    });
    let handler: ((event: DragDropEvent) => void) | null = null;
    bridge.onDragDrop = async (h: (event: DragDropEvent) => void) => {
      handler = h;
      return () => {};
    };
    const { handle, container } = renderScreen([]);
    const paths = Array.from({ length: 40 }, (_, i) => `/v/c${i}.mp4`);
    await act(async () => handler?.({ type: "drop", paths }));
    expect(bridge.callsOf("probe_video")).toHaveLength(40);

    // Answers come back to front, in two bursts; one fails and one is for a clip removed meanwhile.
    await userEvent.click(screen.getByLabelText("Remove c5.mp4"));
    const answerBack = (from: number, to: number) =>
      act(async () => {
        for (let seconds = from; seconds >= to; seconds--) {
          const answer = answers.get(`/v/c${seconds}.mp4`)!;
          if (seconds === 7) answer.reject("ffprobe didn't finish within 30 seconds and was stopped.");
          else answer.resolve({ durationSec: seconds, width: 1920, height: 1080 });
        }
      });
    await answerBack(39, 20);
    expect(handle.files.find((c) => c.path === "/v/c20.mp4")?.durationSec).toBe(20);
    expect(handle.files.find((c) => c.path === "/v/c19.mp4")?.durationSec).toBeNull();
    await answerBack(19, 0);
    const expected = paths.filter((p) => p !== "/v/c5.mp4").map((p) => (p === "/v/c7.mp4" ? null : Number(p.slice(4, -4))));
    expect(handle.files.map((c) => c.durationSec)).toEqual(expected);
    const durations = [...container.querySelectorAll(".queue-rows .queue-row")].map((row) => row.children[1].textContent);
    expect(durations.slice(0, 8)).toEqual(["0:00", "0:01", "0:02", "0:03", "0:04", "0:06", "—", "0:08"]);
  });

  it("takes the shell's drop events while shown and lets go of them when it goes", async () => {
    const bridge = installFakeBridge({ probe_video: () => ({ durationSec: 3, width: null, height: null }) });
    let handler: ((event: DragDropEvent) => void) | null = null;
    const stops: string[] = [];
    bridge.onDragDrop = vi.fn(async (h: (event: DragDropEvent) => void) => {
      handler = h;
      return () => stops.push("stopped");
    });
    const { handle, container, unmount } = renderScreen([]);
    const zone = () => container.querySelector(".dropzone");
    act(() => handler?.({ type: "enter" }));
    expect(zone()).toHaveClass("dropzone-empty", "dropzone-active");
    act(() => handler?.({ type: "leave" }));
    expect(zone()).not.toHaveClass("dropzone-active");
    act(() => handler?.({ type: "over" }));
    await act(async () => handler?.({ type: "drop", paths: ["/v/a.mkv", "/v/folder", "/v/a.mkv"] }));
    expect(zone()).toHaveClass("dropzone-compact");
    expect(zone()).not.toHaveClass("dropzone-active");
    expect(handle.files.map((c) => c.path)).toEqual(["/v/a.mkv", "/v/a.mkv"]);
    await waitFor(() => expect(handle.files.map((c) => c.durationSec)).toEqual([3, 3]));

    const subscriptions = (bridge.onDragDrop as ReturnType<typeof vi.fn>).mock.calls.length;
    unmount();
    // Every subscription made, also the development double mount's, is ended.
    expect(stops).toHaveLength(subscriptions);
  });

  it("ends a subscription that arrives after the screen has gone", async () => {
    const bridge = installFakeBridge();
    const arrival = deferred<() => void>();
    const stop = vi.fn();
    bridge.onDragDrop = () => arrival.promise;
    const { unmount } = renderScreen([]);
    unmount();
    await act(async () => arrival.resolve(stop));
    expect(stop).toHaveBeenCalled();
  });
});

describe("a run from the queue screen", () => {
  it("shows the run's progress, locks the queue's controls, and unlocks them at the end", async () => {
    const frames = deferred<string[]>();
    const host: Record<string, CommandHandler> = {
      extract_frames: () => frames.promise,
      read_gps: () => null,
      analyze_frames: () => ({ title: "T", description: "D", keywords: [], locationGuess: null }),
      cleanup_frames: () => null,
    };
    installFakeBridge(host);
    const { handle } = renderScreen([clip("a"), clip("b", { status: "error", errorMessage: "old" })]);
    await userEvent.click(button("Start analysis"));
    // The failed clip counts as finished, so the clip under analysis is the second.
    expect(button("Analyzing 2 of 2")).toBeDisabled();
    expect(screen.queryByRole("button", { name: "Clear all" })).toBeNull();
    expect(button("Add clips")).toBeDisabled();
    expect(button("browse")).toBeDisabled();
    expect(button("Remove a.mp4")).toBeDisabled();
    expect(screen.getByLabelText("AI provider")).toBeDisabled();

    // The failed clip's dialog opens during the run, without Re-queue.
    await userEvent.click(button(/Failed/));
    const dialog = screen.getByRole("dialog", { name: "Analysis failed" });
    expect(within(dialog).queryByRole("button", { name: "Re-queue" })).toBeNull();

    await act(async () => frames.resolve(["/tmp/f/frame_001.jpg"]));
    await waitFor(() => expect(button("Start analysis")).toBeEnabled());
    // The second clip has been re-analysed: the open dialog shows its record as it now is.
    expect(handle.files.map((c) => c.status)).toEqual(["done", "done"]);
    expect(button("Start analysis")).toBeEnabled();
    expect(button(/Review 2 results$/)).toBeEnabled();
    expect(within(dialog).getByText("old")).toHaveClass("notice", "notice-error");
    // Done now, so there is nothing to re-queue: doing so would let the next run overwrite its results.
    expect(within(dialog).queryByRole("button", { name: "Re-queue" })).toBeNull();
  });

  it("offers Re-queue when a run ends with the dialog open on a clip that failed again", async () => {
    const frames = deferred<string[]>();
    installFakeBridge({
      extract_frames: ({ path }) => (String(path).endsWith("a.mp4") ? frames.promise : Promise.reject("still bad")),
      read_gps: () => null,
      analyze_frames: () => ({ title: "T", description: "D", keywords: [], locationGuess: null }),
      cleanup_frames: () => null,
    });
    const { handle } = renderScreen([clip("a"), clip("b", { status: "error", errorMessage: "old" })]);
    await userEvent.click(button("Start analysis"));
    await userEvent.click(button(/Failed/));
    const dialog = screen.getByRole("dialog", { name: "Analysis failed" });
    await act(async () => frames.resolve(["/tmp/f/frame_001.jpg"]));
    await waitFor(() => expect(handle.files.map((c) => c.status)).toEqual(["done", "error"]));
    expect(within(dialog).getByText("still bad")).toBeInTheDocument();
    await userEvent.click(within(dialog).getByRole("button", { name: "Re-queue" }));
    expect(handle.files[1]).toEqual(clip("b"));
  });

  it("counts failed clips as finished in the run button", async () => {
    installFakeBridge({ extract_frames: () => new Promise(() => {}), read_gps: () => null });
    renderScreen([clip("a", { status: "error" }), clip("b", { status: "error" })]);
    await userEvent.click(button("Start analysis"));
    expect(button("Analyzing 2 of 2")).toBeDisabled();
  });

  it("counts the clip under analysis as the next after the finished ones", async () => {
    const second = deferred<string[]>();
    installFakeBridge({
      extract_frames: ({ path }) => (String(path).endsWith("a.mp4") ? Promise.reject("bad file") : second.promise),
      read_gps: () => null,
    });
    renderScreen([clip("a"), clip("b"), clip("c")]);
    await userEvent.click(button("Start analysis"));
    expect(await screen.findByRole("button", { name: "Analyzing 2 of 3" })).toBeDisabled();
  });
});

describe("the analysis-failed dialog", () => {
  it("shows the path and message, re-queues the clip and closes", async () => {
    installFakeBridge();
    const { handle } = renderScreen([clip("e", { status: "error", errorMessage: "No Claude API key set — add one under API keys in the sidebar." }), clip("f", { status: "error" })]);
    await userEvent.click(within(screen.getAllByRole("row")[1]).getByRole("button", { name: /Failed/ }));
    const dialog = screen.getByRole("dialog", { name: "Analysis failed" });
    expect(within(dialog).getByText("/home/ana/v/e.mp4")).toHaveClass("mono", "error-path");
    expect(within(dialog).getByText(/No Claude API key set/)).toHaveClass("notice", "notice-error");
    await userEvent.click(within(dialog).getByRole("button", { name: "Re-queue" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(handle.files[0]).toEqual(clip("e"));
    expect(within(screen.getAllByRole("row")[1]).getByText("Queued")).toHaveClass("pill");

    await userEvent.click(button(/Failed/));
    expect(screen.getByText("Unknown error.")).toBeInTheDocument();
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(handle.files[1].status).toBe("error");
  });
});
