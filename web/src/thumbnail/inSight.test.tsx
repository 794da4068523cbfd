import { act, render } from "@testing-library/react";
import { afterAll, beforeAll, expect, it, vi } from "vitest";
import { deferred, installFakeBridge, type Deferred } from "../testing/fakeBridge";
import { Thumbnail } from "./Thumbnail";

/** Stands in for the browser's intersection observer; the test says which elements are in sight. */
class SightLine {
  static current: SightLine | null = null;
  readonly watched = new Set<Element>();
  constructor(private readonly report: IntersectionObserverCallback) {
    SightLine.current = this;
  }
  observe(element: Element) {
    this.watched.add(element);
  }
  unobserve(element: Element) {
    this.watched.delete(element);
  }
  disconnect() {
    this.watched.clear();
  }
  show(element: Element, inSight: boolean) {
    const entry = { target: element, isIntersecting: inSight } as IntersectionObserverEntry;
    this.report([entry], this as unknown as IntersectionObserver);
  }
}

beforeAll(() => vi.stubGlobal("IntersectionObserver", SightLine));
afterAll(() => vi.unstubAllGlobals());

it("asks for frames only of views in sight, and withdraws an ask scrolled past before its turn", async () => {
  const answers: Deferred<string>[] = [];
  const bridge = installFakeBridge({
    video_thumbnail: () => {
      answers.push(deferred<string>());
      return answers[answers.length - 1].promise;
    },
  });
  const paths = Array.from({ length: 12 }, (_, i) => `/v/${i}.mp4`);
  const { container } = render(
    <>
      {paths.map((path) => (
        <Thumbnail key={path} path={path} atSec={1} decodeWidth={128} />
      ))}
    </>,
  );
  const views = [...container.querySelectorAll(".thumbnail")];
  const sight = SightLine.current!;
  expect(sight.watched.size).toBe(12);
  expect(bridge.calls).toEqual([]);

  // The host answers nothing yet, so every view after the first few waits its turn.
  await act(async () => views.forEach((view) => sight.show(view, true)));
  const first = bridge.callsOf("video_thumbnail").map((args) => args.path);
  expect(first.length).toBeGreaterThan(0);
  expect(first.length).toBeLessThan(12);
  expect(first).toEqual(paths.slice(0, first.length));

  await act(async () => views.slice(first.length).forEach((view) => sight.show(view, false)));
  await act(async () => sight.show(views[11], true));
  expect(bridge.callsOf("video_thumbnail")).toHaveLength(first.length);

  // The next turn goes to the one view still in sight, not to those scrolled past.
  await act(async () => answers[0].resolve("data:image/jpeg;base64,AA=="));
  expect(bridge.callsOf("video_thumbnail").map((args) => args.path)).toEqual([...first, "/v/11.mp4"]);
  expect(views[0].querySelector("img")).toHaveAttribute("src", "data:image/jpeg;base64,AA==");
});
