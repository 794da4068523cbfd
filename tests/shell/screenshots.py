#!/usr/bin/env python3
"""Screenshots of every screen and dialog of the real window at its smallest, starting and full-HD sizes.

usage: screenshots.py QUORVELLA_EXECUTABLE [OUTPUT_FOLDER]

Needs a build with QUORVELLA_TEST_HOOKS=ON, xdotool (XDOTOOL, else on PATH) and ffmpeg. The stops are those of
web/e2e/screen-tour.js, as in the browser's screenshot script; the pictures are for looking at, not for git.
"""

import base64
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # keep the source folder clean of the shared module's cache
from app_driver import (WINDOW_SIZES, Desktop, Session, WebDriver, app_window, make_clip, open_stop, resize_window,
                        start_tour)


def main():
    executable = os.path.abspath(sys.argv[1])
    output = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "screenshots")
    os.environ.setdefault("XDOTOOL", shutil.which("xdotool") or "xdotool")
    os.makedirs(output, exist_ok=True)
    session = Session()
    driver = WebDriver(session.port)
    try:
        driver.start(executable)
        driver.wait_for_page()
        clip = os.path.join(session.root, "home", "harbour walk 1.mp4")
        make_clip(clip)
        start_tour(driver, clip)
        desktop = Desktop(session)
        window = app_window(desktop)
        for size in WINDOW_SIZES:
            resize_window(desktop, driver, window, size)
            time.sleep(1)  # the view repaints whole after a resize; the first picture must not catch it halfway
            for stop in driver.script("return window.__SCREEN_TOUR__.stops;"):
                open_stop(driver, stop)
                picture = driver.request("GET", f"/session/{driver.session}/screenshot")
                path = os.path.join(output, f"webkit-{stop}-{size[0]}x{size[1]}.png")
                with open(path, "wb") as file:
                    file.write(base64.b64decode(picture))
                print(path)
    finally:
        driver.stop()
        session.close()


if __name__ == "__main__":
    main()
