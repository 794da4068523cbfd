import { describe, expect, it } from "vitest";
import type { ClipRecord } from "../storage";
import { clipsFromPaths, fileNameOf, videoExtensionPattern } from "./clipPaths";
import { countText, folderText, formatDuration, formatResolution, statusLabel } from "./clipText";
import { runPosition, unprobedClips } from "./QueueScreen";

describe("formatDuration", () => {
  it.each([
    [0, "0:00"],
    [0.49, "0:00"],
    [59.5, "1:00"],
    [61, "1:01"],
    [599.6, "10:00"],
    [3599.4, "59:59"],
    [3600, "1:00:00"],
    [7325, "2:02:05"],
    [36000, "10:00:00"],
    [null, "—"],
    [undefined, "—"],
    [Number.NaN, "—"],
    [Number.POSITIVE_INFINITY, "—"],
  ])("%s gives %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });
});

describe("formatResolution", () => {
  it.each([
    ["1920x1080", "1920×1080"],
    ["1x2x3", "1×2x3"],
    ["", "—"],
    [null, "—"],
  ])("%s gives %s", (resolution, text) => {
    expect(formatResolution(resolution)).toBe(text);
  });
});

describe("folderText", () => {
  it.each([
    ["D:\\Users\\ana\\Videos\\a.mp4", "D:/Users/ana/Videos"],
    ["/Users/ana/Movies/a.mov", "~/Movies"],
    ["/home/ana/clips/a.mkv", "~/clips"],
    ["/home/ana/a.mkv", "~"],
    ["/media/home/ana/a.mkv", "/media/home/ana"],
    ["/srv/footage/a.mp4", "/srv/footage"],
    ["a.mp4", ""],
    ["\\\\server\\share\\a.mxf", "//server/share"],
  ])("%s gives %s", (path, text) => {
    expect(folderText(path)).toBe(text);
  });
});

describe("statusLabel", () => {
  it.each([
    ["queued", "Queued"],
    ["analyzing", "Analyzing…"],
    ["done", "Done"],
    ["error", "Failed"],
    ["paused", ""],
    ["constructor", ""],
  ])("%s gives %j", (status, text) => {
    expect(statusLabel(status)).toBe(text);
  });
});

describe("counts", () => {
  it.each([
    [0, "clip", "0 clips"],
    [1, "clip", "1 clip"],
    [3, "clip", "3 clips"],
    [1, "result", "1 result"],
  ])("%d %s gives %s", (count, noun, text) => {
    expect(countText(count, noun)).toBe(text);
  });
});

describe("clip paths", () => {
  it.each([
    ["/v/clip.mp4", true],
    ["/v/clip.MP4", true],
    ["C:\\v\\clip.Mov", true],
    ["/v/a.mkv", true],
    ["/v/a.avi", true],
    ["/v/a.mxf", true],
    ["/v/clip.mp4.part", false],
    ["/v/clipmp4", false],
    ["/v/folder", false],
    ["/v/a.webm", false],
  ])("%s passes the video test: %s", (path, passes) => {
    expect(videoExtensionPattern.test(path)).toBe(passes);
  });

  it.each([
    ["/v/a/clip.mp4", "clip.mp4"],
    ["C:\\v\\clip.mp4", "clip.mp4"],
    ["C:\\v/mixed\\clip.mp4", "clip.mp4"],
    ["clip.mp4", "clip.mp4"],
  ])("the file name of %s is %s", (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });

  it("makes queued records for the videos only, in order, the same path twice as two clips", () => {
    const clips = clipsFromPaths(["/v/b.mov", "/v/notes.txt", "/v/a.MP4", "/v/b.mov"]);
    expect(clips.map(({ id: _id, ...rest }) => rest)).toEqual([
      { filename: "b.mov", path: "/v/b.mov", durationSec: null, resolution: null, status: "queued" },
      { filename: "a.MP4", path: "/v/a.MP4", durationSec: null, resolution: null, status: "queued" },
      { filename: "b.mov", path: "/v/b.mov", durationSec: null, resolution: null, status: "queued" },
    ]);
    expect(Object.keys(clips[0])).toEqual(["id", "filename", "path", "durationSec", "resolution", "status"]);
    expect(clips[0].id).not.toBe(clips[2].id);
  });
});

function clip(status: ClipRecord["status"], extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id: status, filename: "a.mp4", path: "/v/a.mp4", durationSec: null, resolution: null, status, ...extra };
}

describe("run position and probing", () => {
  it.each([
    [["analyzing", "queued", "queued"], 1],
    [["done", "analyzing", "queued"], 2],
    [["error", "done", "analyzing"], 3],
    [["error", "analyzing"], 2],
    [["done", "done"], 2],
  ] as Array<[ClipRecord["status"][], number]>)("%j is analyzing clip %d", (statuses, position) => {
    expect(runPosition(statuses.map((status) => clip(status)))).toBe(position);
  });

  it("probes again only clips whose duration and size are both unknown", () => {
    const files = [
      clip("queued", { id: "none" }),
      clip("queued", { id: "duration", durationSec: 3 }),
      clip("queued", { id: "size", resolution: "640x480" }),
      clip("done", { id: "zero", durationSec: 0 }),
    ];
    expect(unprobedClips(files).map((c) => c.id)).toEqual(["none"]);
  });
});
