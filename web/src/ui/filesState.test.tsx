import { act, render } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import type { ClipRecord } from "../storage";
import { appendClips, removeClip, updateClip, type FilesSetter } from "./filesState";

function clip(id: string, extra: Partial<ClipRecord> = {}): ClipRecord {
  return { id, filename: `${id}.mp4`, path: `/v/${id}.mp4`, durationSec: null, resolution: null, status: "queued", ...extra };
}

function renderQueue(initial: ClipRecord[]) {
  const handle: { files: ClipRecord[]; setFiles: FilesSetter } = { files: [], setFiles: () => {} };
  function Holder() {
    const [files, setFiles] = useState(initial);
    handle.files = files;
    handle.setFiles = setFiles;
    return null;
  }
  render(<Holder />);
  return handle;
}

describe("queue writers", () => {
  it("overlapping writers each change only their own records of the newest queue", async () => {
    const queue = renderQueue([clip("a"), clip("b")]);
    // A probe answer, a run's status write, a removal and an add arrive interleaved.
    await act(async () => {
      queue.setFiles(updateClip("a", (c) => ({ ...c, durationSec: 12 })));
      queue.setFiles(appendClips([clip("c")]));
      queue.setFiles(updateClip("b", (c) => ({ ...c, status: "analyzing" })));
      queue.setFiles(updateClip("a", (c) => ({ ...c, resolution: "1920x1080" })));
      queue.setFiles(removeClip("c"));
      queue.setFiles(updateClip("gone", (c) => ({ ...c, status: "done" })));
    });
    expect(queue.files).toEqual([clip("a", { durationSec: 12, resolution: "1920x1080" }), clip("b", { status: "analyzing" })]);
  });
});
