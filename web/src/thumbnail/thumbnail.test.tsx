import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { deferred, installFakeBridge } from "../testing/fakeBridge";
import { Thumbnail } from "./Thumbnail";
import { createThumbnailLoader, defaultThumbnailTime, thumbnailCallsAtOnce, thumbnailKey } from "./thumbnailCache";

describe("thumbnail keys and times", () => {
  it.each([
    ["D:\\clips\\a.mp4", 5, 128, "D:\\clips\\a.mp4|5.00|128"],
    ["/v/a.mp4", 1.004, 160, "/v/a.mp4|1.00|160"],
    ["/v/a.mp4", 1.001, 160, "/v/a.mp4|1.00|160"],
    ["/v/a.mp4", 0.125, 640, "/v/a.mp4|0.13|640"],
    ["/v/a.mp4", 1.005, 640, "/v/a.mp4|1.00|640"],
    ["/v/a.mp4", 0, 128, "/v/a.mp4|0.00|128"],
  ])("%s at %s, width %s: %s", (path, atSec, width, key) => {
    expect(thumbnailKey(path, atSec, width)).toBe(key);
  });

  it.each([
    [10, 2],
    [60, 5],
    [25, 5],
    [0, 0],
    [null, null],
    [undefined, null],
  ])("a duration of %s shows the frame at %s", (duration, time) => {
    expect(defaultThumbnailTime(duration)).toBe(time);
  });
});

describe("the thumbnail cache", () => {
  function countingLoader(limit?: number, fail = false) {
    const asked: Array<[string, number, number]> = [];
    const load = createThumbnailLoader(async (path, atSec, width) => {
      asked.push([path, atSec, width]);
      if (fail) throw "ffmpeg produced no thumbnail for this file.";
      return `data:image/jpeg;base64,${path}`;
    }, { limit, callsAtOnce: Infinity });
    return { asked, load };
  }

  it("shares one host call per key, passing the exact time", async () => {
    const { asked, load } = countingLoader();
    const first = load("/v/a.mp4", 1.004, 128);
    expect(load("/v/a.mp4", 1.001, 128)).toBe(first);
    expect(await first).toBe("data:image/jpeg;base64,/v/a.mp4");
    load("/v/a.mp4", 1.004, 160);
    expect(asked).toEqual([
      ["/v/a.mp4", 1.004, 128],
      ["/v/a.mp4", 1.004, 160],
    ]);
  });

  it("keeps a failure as none and does not ask again", async () => {
    const { asked, load } = countingLoader(undefined, true);
    expect(await load("/v/bad.mp4", 2, 128)).toBeNull();
    expect(await load("/v/bad.mp4", 2, 128)).toBeNull();
    expect(asked).toHaveLength(1);
  });

  it("drops the first key asked once the limit is passed, lookups not renewing it", async () => {
    const { asked, load } = countingLoader(300);
    for (let i = 0; i < 300; i += 1) load(`/v/${i}.mp4`, 1, 128);
    load("/v/0.mp4", 1, 128);
    expect(asked).toHaveLength(300);
    load("/v/300.mp4", 1, 128);
    load("/v/1.mp4", 1, 128);
    expect(asked).toHaveLength(301);
    load("/v/0.mp4", 1, 128);
    expect(asked).toHaveLength(302);
  });

  it("answers none when the page runs outside the shell", async () => {
    const { load } = { load: createThumbnailLoader(() => Promise.reject("no shell")) };
    expect(await load("/v/a.mp4", 1, 128)).toBeNull();
  });
});

describe("pacing the host calls", () => {
  /** A loader whose host calls stay pending until the test answers them, in the order asked. */
  function heldLoader(callsAtOnce: number) {
    const pending: Array<{ path: string; answer: ReturnType<typeof deferred<string>> }> = [];
    const load = createThumbnailLoader(
      (path) => {
        const answer = deferred<string>();
        pending.push({ path, answer });
        return answer.promise;
      },
      { callsAtOnce },
    );
    const started = () => pending.map((call) => call.path);
    return { load, pending, started };
  }

  it("starts a few calls at once and the next waiting ask, in asked order, as each one ends", async () => {
    const { load, pending, started } = heldLoader(2);
    const answers = ["a", "b", "c", "d"].map((name) => load(`/v/${name}.mp4`, 1, 128));
    expect(started()).toEqual(["/v/a.mp4", "/v/b.mp4"]);
    await act(async () => pending[1].answer.resolve("data:b"));
    expect(started()).toEqual(["/v/a.mp4", "/v/b.mp4", "/v/c.mp4"]);
    await act(async () => pending[0].answer.reject("ffmpeg produced no thumbnail for this file."));
    expect(started()).toEqual(["/v/a.mp4", "/v/b.mp4", "/v/c.mp4", "/v/d.mp4"]);
    expect(await answers[1]).toBe("data:b");
    expect(await answers[0]).toBeNull();
  });

  it("withdraws an ask whose views have all gone before its turn, and asks afresh later", async () => {
    const { load, pending, started } = heldLoader(1);
    load("/v/busy.mp4", 1, 128);
    const scrolledPast = new AbortController();
    load("/v/past.mp4", 1, 128, scrolledPast.signal);
    const firstView = new AbortController();
    const secondView = new AbortController();
    load("/v/shared.mp4", 1, 128, firstView.signal);
    load("/v/shared.mp4", 1, 128, secondView.signal);
    scrolledPast.abort();
    firstView.abort();
    await act(async () => pending[0].answer.resolve("data:busy"));
    expect(started()).toEqual(["/v/busy.mp4", "/v/shared.mp4"]);
    // A call already under way runs on, and its answer is kept for the next view.
    secondView.abort();
    await act(async () => pending[1].answer.resolve("data:shared"));
    expect(await load("/v/shared.mp4", 1, 128)).toBe("data:shared");
    load("/v/past.mp4", 1, 128);
    expect(started()).toEqual(["/v/busy.mp4", "/v/shared.mp4", "/v/past.mp4"]);
  });

  it("an ask without a signal is never withdrawn", async () => {
    const { load, pending, started } = heldLoader(1);
    load("/v/busy.mp4", 1, 128);
    const view = new AbortController();
    load("/v/kept.mp4", 1, 128);
    load("/v/kept.mp4", 1, 128, view.signal);
    view.abort();
    await act(async () => pending[0].answer.resolve("data:busy"));
    expect(started()).toEqual(["/v/busy.mp4", "/v/kept.mp4"]);
  });

  it.each([
    ["ffmpeg didn't finish within 60 seconds and was stopped.", false],
    [new Error("ffmpeg didn't finish within 60 seconds and was stopped."), false],
    ["ffprobe didn't finish within 30 seconds and was stopped.", false],
    ["ffmpeg produced no thumbnail for this file.", true],
    ["Couldn't run ffmpeg (is it installed and on your PATH?): not found", true],
    ["Not a readable video file: /v/a.mp4", true],
  ])("after the failure %j the frame is kept as none: %s", async (failure, kept) => {
    let calls = 0;
    const load = createThumbnailLoader(async () => {
      calls += 1;
      if (calls === 1) throw failure;
      return "data:later";
    });
    expect(await load("/v/a.mp4", 2, 128)).toBeNull();
    expect(await load("/v/a.mp4", 2, 128)).toBe(kept ? null : "data:later");
    expect(calls).toBe(kept ? 1 : 2);
  });

  it.each([
    [undefined, 2],
    [1, 2],
    [8, 4],
    [24, 8],
  ])("with %s cores, %s calls at once", (cores, calls) => {
    expect(thumbnailCallsAtOnce(cores)).toBe(calls);
  });
});

describe("Thumbnail", () => {
  const image = (path: string) => `data:image/jpeg;base64,${btoa(path)}`;

  it("asks nothing while the time is unknown, then shows the frame once there is one", async () => {
    const bridge = installFakeBridge({ video_thumbnail: ({ path }) => image(String(path)) });
    const { container, rerender } = render(<Thumbnail path="/t/one.mp4" atSec={null} decodeWidth={128} className="queue-thumb" />);
    expect(container.querySelector(".thumbnail.queue-thumb .ti-movie")).not.toBeNull();
    expect(bridge.calls).toEqual([]);
    await act(async () => {
      rerender(<Thumbnail path="/t/one.mp4" atSec={2} decodeWidth={128} className="queue-thumb" />);
    });
    const img = container.querySelector("img");
    expect(img).toHaveAttribute("src", image("/t/one.mp4"));
    expect(img).toHaveAttribute("alt", "");
    expect(img).toHaveAttribute("draggable", "false");
    expect(container.querySelector(".ti-movie")).toBeNull();
    expect(bridge.calls).toEqual([{ name: "video_thumbnail", args: { path: "/t/one.mp4", atSec: 2, width: 128 } }]);
  });

  it("keeps the shown image until the new answer, drops a stale answer, and shows the icon for none", async () => {
    const late = deferred<string>();
    const failing = deferred<string>();
    installFakeBridge({
      video_thumbnail: ({ atSec }) => (atSec === 1 ? image("first") : atSec === 2 ? late.promise : failing.promise),
    });
    const { container, rerender } = render(<Thumbnail path="/t/two.mp4" atSec={1} decodeWidth={160} />);
    await act(async () => {});
    expect(container.querySelector("img")).toHaveAttribute("src", image("first"));
    rerender(<Thumbnail path="/t/two.mp4" atSec={2} decodeWidth={160} />);
    rerender(<Thumbnail path="/t/two.mp4" atSec={3} decodeWidth={160} />);
    await act(async () => late.resolve(image("stale")));
    expect(container.querySelector("img")).toHaveAttribute("src", image("first"));
    await act(async () => failing.reject("ffmpeg produced no thumbnail for this file."));
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector(".ti-movie")).not.toBeNull();
  });

  it("shows its children over the image", () => {
    const { getByText } = render(
      <Thumbnail path="/t/three.mp4" atSec={null} decodeWidth={640}>
        <span>0:12</span>
      </Thumbnail>,
    );
    expect(getByText("0:12").parentElement).toHaveClass("thumbnail");
  });
});
