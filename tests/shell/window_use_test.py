#!/usr/bin/env python3
"""The real quorvella window as a user meets it: every allowed size, the keyboard, and a crashed page.

usage: window_use_test.py QUORVELLA_EXECUTABLE

Needs a build with QUORVELLA_TEST_HOOKS=ON (WebDriver control), xdotool (named by XDOTOOL) and ffmpeg.
"""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean of the shared module's cache
from app_driver import (BRIDGE_CALL, WINDOW_SIZES, Desktop, Session, WebDriver, app_window, close_window_as_user,
                        is_running, make_clip, open_stop, processes_below_driver, resize_window, start_tour,
                        wait_until, web_processes)

EXECUTABLE = None

# Where an element lies against the window, once scrolled into view the way a user would scroll to it.
PLACE = """
const element = document.querySelector(arguments[0]);
if (!element) return null;
element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
const box = element.getBoundingClientRect();
return { left: box.left, right: box.right, top: box.top, bottom: box.bottom, width: box.width,
         windowWidth: innerWidth, windowHeight: innerHeight };"""

# What the focused element is and whether it shows the keyboard's focus: the accent ring, on the element or on
# the chip around the add-keyword input, or the accent border of a text field.
FOCUSED = """
// Fields fade their border in; the end of the fade is what the user sees (the test display may not run it).
document.getAnimations().forEach((animation) => animation.finish());
const element = document.activeElement;
const ring = (node) => node !== null && getComputedStyle(node).boxShadow.includes('rgba(242, 169, 59, 0.7)');
const textField = element.matches('input:not([type=checkbox]):not([type=radio]), textarea, select');
const border = /^rgba\(242, 169, 59, 0\.6/.test(getComputedStyle(element).borderTopColor);
const dialog = document.querySelectorAll('[aria-modal="true"]');
return {
  name: element.getAttribute('aria-label') || element.id || element.textContent.trim().slice(0, 30)
        || element.tagName,
  shows: ring(element) || ring(element.closest('.chip-add')) || (textField && border),
  inFrontDialog: dialog.length > 0 && dialog[dialog.length - 1].contains(element),
  border: getComputedStyle(element).borderTopColor, shadow: getComputedStyle(element).boxShadow };"""

# How many keys the page has seen released, modifiers aside: a key is handled, its focus move made, by then.
KEYS_RELEASED = """
if (window.__keysReleased === undefined) {
  window.__keysReleased = 0;
  window.addEventListener('keyup', (event) => {
    if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) window.__keysReleased += 1;
  }, true);
}
return window.__keysReleased;"""


class WindowCase(unittest.TestCase):
    """The app on a stored queue whose clips are real files."""

    extra_env = None

    @classmethod
    def setUpClass(cls):
        cls.session = Session(cls.extra_env)
        try:
            cls.driver = WebDriver(cls.session.port)
            cls.driver.start(EXECUTABLE)
            cls.driver.wait_for_page()
            cls.clip = os.path.join(cls.session.root, "home", "harbour walk 1.mp4")
            make_clip(cls.clip)
            start_tour(cls.driver, cls.clip)
            cls.desktop = Desktop(cls.session)
            cls.window = app_window(cls.desktop)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.stop()
        except AssertionError:
            pass  # WebDriver drops its session when the page crashes, and leaves the app running
        finally:
            for pid in processes_below_driver(cls.session, b"/" + os.path.basename(EXECUTABLE).encode()):
                os.kill(pid, signal.SIGTERM)
            cls.session.close()

    def press(self, *keys):
        """Presses keys in the window one by one, each time waiting until the page has handled the key."""
        for key in keys:
            released = self.driver.script(KEYS_RELEASED)
            self.desktop.press(self.window, key)
            wait_until(lambda: self.driver.script(KEYS_RELEASED) > released, 30, f"the page did not see {key}")

    def focused(self):
        return self.driver.script(FOCUSED)


@unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
class WindowSizeTest(WindowCase):

    def test_review_keeps_approve_and_readable_fields_inside_every_allowed_size(self):
        fields = ["#review-title", "#review-description", "#review-location", ".chip-add input"]
        for size in WINDOW_SIZES:
            with self.subTest(size=size):
                resize_window(self.desktop, self.driver, self.window, size)
                open_stop(self.driver, "review")
                for selector in [".review-footer > button:last-child", ".review-preview", *fields]:
                    place = self.driver.script(PLACE, selector)
                    self.assertIsNotNone(place, selector)
                    self.assertGreaterEqual(place["left"], 0, (selector, place))
                    self.assertLessEqual(place["right"], place["windowWidth"], (selector, place))
                    self.assertGreaterEqual(place["top"], 0, (selector, place))
                    self.assertLessEqual(place["bottom"], place["windowHeight"], (selector, place))
                for selector in fields[:3]:
                    self.assertGreaterEqual(self.driver.script(PLACE, selector)["width"], 300, selector)
                approve = self.driver.script(PLACE, ".review-footer > button:last-child")
                self.assertGreater(approve["width"], 80, approve)
                overflow = self.driver.script(
                    "return [...document.querySelectorAll('.app-main *')]"
                    ".filter((e) => e.getBoundingClientRect().right > innerWidth + 0.5)"
                    ".map((e) => e.className || e.tagName);")
                self.assertEqual(overflow, [], "pieces of the screen stick out of the window's right edge")

    def test_no_screen_or_dialog_overflows_sideways(self):
        for size in WINDOW_SIZES:
            resize_window(self.desktop, self.driver, self.window, size)
            for stop in self.driver.script("return window.__SCREEN_TOUR__.stops;"):
                with self.subTest(size=size, stop=stop):
                    open_stop(self.driver, stop)
                    wide = self.driver.script(
                        "return [...document.querySelectorAll('.app-shell *')]"
                        ".filter((e) => e.scrollWidth > e.clientWidth + 1 && "
                        "['auto', 'scroll'].includes(getComputedStyle(e).overflowX))"
                        ".map((e) => e.className);")
                    self.assertEqual(wide, [], "something scrolls sideways")
                    self.assertLessEqual(self.driver.script("return document.documentElement.scrollWidth;"), size[0])


@unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
class KeyboardTest(WindowCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        resize_window(cls.desktop, cls.driver, cls.window, WINDOW_SIZES[0])

    def test_every_control_of_review_shows_the_focus_ring(self):
        open_stop(self.driver, "review")
        # The chosen strip frame and the current list entry carry rings of their own: the focus must show too.
        self.driver.script("document.querySelector('.review-strip-frame').click();"
                           "document.querySelector('.review-list-item[aria-current]').focus();")
        self.press("shift+Tab", "Tab")
        seen = []
        for _ in range(40):
            focused = self.focused()
            seen.append(focused["name"])
            self.assertTrue(focused["shows"], f"no visible focus on {focused}")
            self.press("Tab")
        for name in ("Fishing boats", "Preview frame at", "review-title", "review-description",
                     "review-location", "Add keyword", "Remove keyword harbour"):
            self.assertTrue(any(name in text for text in seen), (name, seen))

    def test_tab_never_leaves_an_open_dialog_and_focus_comes_back_on_closing(self):
        # (where the opener is, the control that opens the dialog, the control focused when it opens)
        cases = [("review", "Export", None), ("review", "Report an issue", None), ("queue", "Settings", None),
                 ("history", "Clear history", "Cancel")]
        for stop, opener, first in cases:
            with self.subTest(opener=opener):
                open_stop(self.driver, stop)
                self.driver.script("""
                    [...document.querySelectorAll('button')]
                      .find((b) => b.textContent.trim() === arguments[0]).focus();""", opener)
                self.press("Return")
                wait_until(lambda: self.focused()["inFrontDialog"], 30,
                           lambda: f"the dialog did not take the focus: {self.focused()}")
                if first:
                    self.assertEqual(self.focused()["name"], first)
                for step, key in enumerate(["Tab"] * 20 + ["shift+Tab"] * 20):
                    self.press(key)
                    focused = self.focused()
                    self.assertTrue(focused["inFrontDialog"], f"{key} {step} left the dialog for {focused}")
                    self.assertTrue(focused["shows"], f"no visible focus after {key} {step} on {focused}")
                self.press("Escape")
                wait_until(lambda: self.focused()["name"] == opener, 30,
                           lambda: f"the focus did not come back to {opener}: {self.focused()}")


# Stands in for ffmpeg and ffprobe on the app's search path: notes each run's arguments, then runs the real tool.
LOGGING_TOOL = """#!/bin/sh
printf '%s\\n' "$(basename "$0") $*" >> "{log}"
exec "{tool}" "$@"
"""


def started_at(pid):
    """When the process started, in clock ticks since the system booted."""
    with open(f"/proc/{pid}/stat") as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[19])


class CrashCase(WindowCase):
    """A window of its own for each test, since the shell counts the page's deaths. WebDriver ends its session
    when the page crashes, so after a crash the page is watched through the tools it has the shell run and
    driven with the real pointer."""

    @classmethod
    def setUpClass(cls):
        folder = tempfile.mkdtemp(prefix="quorvella-tools-")
        cls.tool_log = os.path.join(folder, "runs.log")
        for tool in ("ffmpeg", "ffprobe"):
            path = os.path.join(folder, tool)
            with open(path, "w") as script:
                script.write(LOGGING_TOOL.format(log=cls.tool_log, tool=shutil.which(tool)))
            os.chmod(path, 0o755)
        cls.extra_env = {"PATH": folder + os.pathsep + os.environ["PATH"]}
        super().setUpClass()

    def kill_page(self):
        """Kills the page's web process: the oldest one, as WebKit may be starting a spare beside it, and
        the app itself aborts when a web process dies before it has said who it is."""
        before = web_processes(self.session)
        self.assertTrue(before, "no web content process found")
        page = min(before, key=started_at)
        os.kill(page, signal.SIGKILL)
        return [page]

    def wait_for_new_page_process(self, killed):
        wait_until(lambda: [pid for pid in web_processes(self.session) if pid not in killed], 30,
                   "no new web process after the page's died", interval=0.2)

    def closed_within(self, window, seconds):
        deadline = time.monotonic() + seconds
        while window in self.desktop.visible_windows():
            if time.monotonic() > deadline:
                return False
            time.sleep(0.2)
        return True

    def tool_runs(self):
        try:
            with open(self.tool_log) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for_tool_run(self, tool, path, after):
        """Waits for a run of tool on path past the first `after` runs; answers how many runs there are up to it."""
        def found():
            runs = self.tool_runs()
            return next((index + 1 for index in range(after, len(runs))
                         if runs[index].startswith(tool + " ") and path in runs[index]), None)
        return wait_until(found, 30, lambda: f"no {tool} run on {path}: {self.tool_runs()[after:]}", interval=0.2)

    def wait_for_page_up(self, after):
        """Waits for a page to ask for the stored clip's thumbnail past the first `after` runs, which it does as it
        shows the queue; answers how many runs there are up to that one. A page killed only once it is up has long
        said who it is, and none of its runs can then pass for a later page's."""
        return self.wait_for_tool_run("ffmpeg", self.clip, after)


class PageCrashTest(CrashCase):

    @unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
    def test_a_killed_page_comes_back_with_its_stored_queue_and_answers_again(self):
        runs = self.wait_for_page_up(0)
        # Where the Add clips button is on the screen, to press it once the page is back.
        window_x, window_y, _, _ = self.desktop.geometry(self.window)
        button = self.driver.script("""
            const box = [...document.querySelectorAll('button')]
              .find((b) => b.textContent.trim() === 'Add clips').getBoundingClientRect();
            return [box.left + box.width / 2, box.top + box.height / 2];""")

        killed = self.kill_page()
        self.wait_for_new_page_process(killed)
        # The new page shows the stored queue: it asks for the first clip's thumbnail.
        self.wait_for_page_up(runs)

        # And it answers the user: Add clips opens the native dialog, and the clip picked there is probed.
        added = os.path.join(self.session.root, "home", "after the crash.mp4")
        make_clip(added, seconds=2)
        known = self.desktop.visible_windows()
        runs_before = len(self.tool_runs())
        self.desktop.run("mousemove", window_x + int(button[0]), window_y + int(button[1]))
        self.desktop.run("click", 1)
        chooser = self.desktop.new_window(known)
        self.desktop.press(chooser, "ctrl+l")
        self.desktop.type_text(chooser, added)
        # The location field's completion may take the first Enter, as it does when a user types.
        for _ in range(3):
            self.desktop.press(chooser, "Return")
            if self.closed_within(chooser, 3):
                break
        self.desktop.wait_closed(chooser)
        self.wait_for_tool_run("ffprobe", added, runs_before)


@unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
class RepeatedCrashTest(CrashCase):

    def test_a_page_that_keeps_dying_gives_up_with_a_message_and_closes(self):
        known = self.desktop.visible_windows()
        killed = []
        runs = self.wait_for_page_up(0)
        for _ in range(3):
            killed += self.kill_page()
            self.wait_for_new_page_process(killed)
            runs = self.wait_for_page_up(runs)
        self.kill_page()
        message = self.desktop.new_window(known)
        self.assertEqual(self.desktop.run("getwindowname", message).strip(), "Quorvella")
        time.sleep(1)
        self.assertEqual(web_processes(self.session), [], "the page was loaded again")
        self.desktop.press(message, "Return")
        self.desktop.wait_closed(self.window)


# Paces ffmpeg at the clip's own speed, so sampling a minute of video takes a minute on any machine.
PACED_FFMPEG = """#!/bin/sh
exec "{tool}" -re "$@"
"""


def sampling_runs_at_once():
    """How many frame samplings the app runs side by side on this machine: half its tool slots (one per
    core, two to sixteen), a sampling counting for two of them."""
    slots = min(max(os.cpu_count() or 4, 2), 16)
    share = max(slots // 2, 1)
    return share // min(2, share)


@unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
class WindowCloseTest(unittest.TestCase):
    """Closing the window while ten samplings of a long 4K clip wait for their tools or run."""

    def setUp(self):
        tools = tempfile.mkdtemp(prefix="quorvella-tools-")
        self.addCleanup(shutil.rmtree, tools, ignore_errors=True)
        with open(os.path.join(tools, "ffmpeg"), "w") as script:
            script.write(PACED_FFMPEG.format(tool=shutil.which("ffmpeg")))
        os.chmod(os.path.join(tools, "ffmpeg"), 0o755)
        self.temp = tempfile.mkdtemp(prefix="quorvella-temp-")
        self.addCleanup(shutil.rmtree, self.temp, ignore_errors=True)
        self.session = Session({"PATH": tools + os.pathsep + os.environ["PATH"], "TMPDIR": self.temp})
        self.addCleanup(self.session.close)
        self.driver = WebDriver(self.session.port)
        self.driver.start(EXECUTABLE)
        self.addCleanup(self.stop_driver)
        self.driver.wait_for_page()
        self.clip = os.path.join(self.session.root, "home", "drone pass 4K.mp4")
        make_clip(self.clip, seconds=60, size="3840x2160", rate=5)

    def stop_driver(self):
        try:
            self.driver.stop()
        except AssertionError:
            pass  # the app has gone with its window

    def frame_folders(self):
        return {name: os.listdir(os.path.join(self.temp, name)) for name in os.listdir(self.temp)
                if name.startswith("quorvella-frames-")}

    def test_closing_stops_the_running_tools_and_leaves_no_empty_frame_folder(self):
        app = processes_below_driver(self.session, b"/" + os.path.basename(EXECUTABLE).encode())
        self.assertEqual(len(app), 1, app)
        self.driver.script("""
            window.__answers = [];
            for (let i = 0; i < 10; i += 1) {
              window.__QUORVELLA_BRIDGE__.invoke('extract_frames', { path: arguments[0], sampleSeconds: 5 })
                .then((frames) => window.__answers.push(frames), (error) => window.__answers.push(error));
            }""", self.clip)
        # Every sampling the slots allow is under way and has written a frame; the others wait their turn.
        running = sampling_runs_at_once()
        wait_until(lambda: len(processes_below_driver(self.session, b"/ffmpeg")) == running and
                   sum(1 for frames in self.frame_folders().values() if frames) == running, 60,
                   lambda: f"ffmpeg runs {processes_below_driver(self.session, b'/ffmpeg')}, "
                           f"frame folders {self.frame_folders()}")
        tools = processes_below_driver(self.session, b"/ffmpeg")
        self.assertEqual(self.driver.script("return window.__answers;"), [])

        close_window_as_user(self.session, app_window(Desktop(self.session)))
        wait_until(lambda: not is_running(app[0]), 30, "the app did not end after its window closed")
        self.assertEqual([pid for pid in tools if is_running(pid)], [], "ffmpeg outlived the app")
        self.assertEqual(self.tool_runs_on_clip(), [], "a tool started after the window closed")
        folders = self.frame_folders()
        self.assertEqual(len(folders), running, folders)
        self.assertEqual([name for name, frames in folders.items() if not frames], [], "empty frame folders")

    def tool_runs_on_clip(self):
        found = []
        for entry in os.listdir("/proc"):
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                    if self.clip.encode() in cmdline.read() and is_running(int(entry)):
                        found.append(int(entry))
            except (OSError, ValueError):
                pass
        return found


if __name__ == "__main__":
    EXECUTABLE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
