#!/usr/bin/env python3
"""Where the page's start goes in the real window: the web view's own timing records, read over WebDriver.

usage: page_timings.py HOOKS_BUILD_EXECUTABLE [RUNS]

Starts the app RUNS times (default 5) in a private X server and prints the median of each mark, in ms from the
start of the page's navigation: the document, each asset's request and arrival, the main module done
(DOMContentLoaded), the first paint, the load event, and any performance marks of an instrumented build. WebDriver's own start-up comes before the navigation and
is not in these figures.
"""

import os
import statistics
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "shell"))
from app_driver import Session, WebDriver  # noqa: E402

READ_MARKS = """
const nav = performance.getEntriesByType("navigation")[0];
const marks = {
  "document arrived": nav.responseEnd,
  "DOM interactive": nav.domInteractive,
  "main module run (DOMContentLoaded)": nav.domContentLoadedEventStart,
  "load event": nav.loadEventEnd,
};
for (const paint of performance.getEntriesByType("paint")) marks[paint.name] = paint.startTime;
for (const mark of performance.getEntriesByType("mark")) marks[`mark: ${mark.name}`] ??= mark.startTime;
for (const entry of performance.getEntriesByType("resource")) {
  const name = entry.name.split("/").pop().replace(/-[A-Za-z0-9_-]{8}\\./, ".").split("?")[0];
  marks[`${name} requested`] = entry.startTime;
  marks[`${name} arrived`] = entry.responseEnd;
}
const fonts = [...document.fonts].filter((face) => face.status === "loaded").map((face) => face.family);
marks["faces loaded at read"] = fonts.length;
return marks;
"""


def main():
    executable = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    samples = {}
    for _ in range(runs):
        session = Session()
        driver = WebDriver(session.port)
        try:
            driver.start(executable)
            driver.wait_for_page()
            driver.wait_for("return document.fonts.status === 'loaded' && "
                            "performance.getEntriesByType('navigation')[0].loadEventEnd > 0")
            for name, value in driver.script(READ_MARKS).items():
                samples.setdefault(name, []).append(value)
        finally:
            driver.stop()
            session.close()
    for name, values in sorted(samples.items(), key=lambda item: statistics.median(item[1])):
        print(f"{statistics.median(values):8.1f}  {name}")


if __name__ == "__main__":
    main()
