#!/usr/bin/env python3
"""Drives the real quorvella executable through WebKitWebDriver in a private X server.

usage: end_to_end_test.py QUORVELLA_EXECUTABLE

The executable must come from a build with QUORVELLA_TEST_HOOKS=ON (WebDriver control).
HOME and the XDG folders point into a temporary folder for the whole run.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean of the shared module's cache
from app_driver import (BRIDGE_CALL, QUEUE_SHOWN, Desktop, Session, WebDriver, can_drag_files,
                        files_dragged_onto_window, wait_until)

EXECUTABLE = None


class AppWindowCase(unittest.TestCase):
    """The app started once for the tests of a class."""

    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        cls.driver = WebDriver(cls.session.port)
        cls.driver.start(EXECUTABLE)
        cls.driver.wait_for_page()

    @classmethod
    def tearDownClass(cls):
        try:
            cls.driver.stop()
        finally:
            cls.session.close()

    def call(self, method, *args):
        return self.driver.async_script(BRIDGE_CALL, method, *args)


class AppWindowTest(AppWindowCase):

    def test_page_loads_from_the_app_origin_and_renders(self):
        state = self.driver.script("""return {
            url: location.href, title: document.title,
            children: document.getElementById('root').childElementCount,
            bridgeFrozen: Object.isFrozen(window.__QUORVELLA_BRIDGE__),
            background: getComputedStyle(document.body).backgroundColor };""")
        self.assertTrue(state["url"].startswith("quorvella://localhost/"), state)
        self.assertEqual(state["title"], "Quorvella")
        self.assertGreater(state["children"], 0)
        self.assertTrue(state["bridgeFrozen"])

    def test_inline_script_is_refused_by_the_policy(self):
        # An inline script that is let through runs as it is added; one that is refused is reported later, by an
        # event of its own.
        result = self.driver.async_script("""
            const done = arguments[arguments.length - 1];
            document.addEventListener('securitypolicyviolation',
                (event) => done({ ran: window.__inlineScriptRan === true, violation: event.violatedDirective }),
                { once: true });
            const script = document.createElement('script');
            script.textContent = 'window.__inlineScriptRan = true;';
            document.body.appendChild(script);
            if (window.__inlineScriptRan === true) done({ ran: true, violation: null });""")
        self.assertFalse(result["ran"])
        self.assertTrue(result["violation"].startswith("script-src"), result)

    def test_quick_command_round_trips(self):
        result = self.call("invoke", "api_key_status", {})
        self.assertIn("ok", result, result)
        self.assertEqual(sorted(result["ok"].keys()), ["claude", "openai"])
        self.assertTrue(all(isinstance(v, bool) for v in result["ok"].values()))

    def test_task_command_failure_arrives_as_bare_text(self):
        missing = os.path.join(self.session.root, "no-such-clip.mp4")
        result = self.call("invoke", "probe_video", {"path": missing})
        self.assertEqual(result, {"error": f"Not a readable video file: {missing}", "type": "string"})

    def test_unknown_command_is_rejected(self):
        result = self.call("invoke", "nope", {})
        self.assertEqual(result, {"error": "Command nope not found", "type": "string"})

    def test_texts_holding_a_nul_reach_the_page_whole(self):
        cases = (
            (("probe_video\u0000x", {}), "Command probe_video\ufffdx not found"),
            (("delete_api_key", {"provider": "claude\u0000-and-more"}), "Unknown key provider: claude\ufffd-and-more"),
        )
        for (name, args), message in cases:
            with self.subTest(name=name, args=args):
                self.assertEqual(self.call("invoke", name, args), {"error": message, "type": "string"})

    def test_argument_error_comes_from_the_command_handler(self):
        result = self.call("invoke", "probe_video", {})
        self.assertEqual(result["error"],
                         "invalid args `path` for command `probe_video`: command probe_video missing required key path")

    def test_writes_outside_the_save_dialog_are_refused(self):
        target = os.path.join(self.session.root, "home", "export.csv")
        for method, contents in (("writeTextFile", "title\n"), ("writeFile", [1, 2, 3])):
            with self.subTest(method=method):
                result = self.call(method, target, contents)
                self.assertEqual(result.get("type"), "string", result)
                self.assertIn("not allowed", result["error"])
                self.assertFalse(os.path.exists(target))

    def test_link_opening_is_refused_by_the_grant(self):
        result = self.driver.async_script("""
            const done = arguments[arguments.length - 1];
            window.webkit.messageHandlers.quorvella
              .postMessage({ operation: 'opener.open_url', args: JSON.stringify({ url: 'https://example.com/' }) })
              .then((value) => done({ ok: value }), (error) => done({ error: error.message }));""")
        self.assertEqual(result, {"error": "opener.open_url not allowed"})


# Spies on the page's requests to open a URL: each is passed on to the shell unchanged and its answer kept.
RECORD_OPENER_REQUESTS = """
const channel = window.webkit.messageHandlers.quorvella;
if (!window.__openerRequests) {
  window.__openerRequests = [];
  const post = channel.postMessage;
  Object.defineProperty(channel, 'postMessage', { configurable: true, writable: true, value(message) {
    const sent = post.call(this, message);
    if (message && message.operation === 'opener.open_url') {
      const request = { url: JSON.parse(message.args).url, answer: null };
      window.__openerRequests.push(request);
      sent.then((value) => { request.answer = { ok: value }; },
                (error) => { request.answer = { error: error.message }; });
    }
    return sent;
  } });
}
"""

# Adds a link, clicks it with a synthetic event and reports whether the click's default action was prevented
# by the time it reached the window, and the URL-opening requests it caused once they are answered. A listener
# of the test's own runs last on the window and prevents whatever was left, so the view never follows a link.
CLICK_ADDED_LINK = """
const done = arguments[arguments.length - 1];
const [link, click] = arguments;
window.__openerRequests.length = 0;
const holder = document.createElement('div');
document.body.appendChild(holder);
const root = link.inShadowRoot ? holder.attachShadow({ mode: 'open' }) : holder;
const anchor = document.createElement('a');
if (link.href !== null) anchor.setAttribute('href', link.href);
if (link.target) anchor.target = link.target;
const label = document.createElement('span');
label.textContent = 'a link';
anchor.appendChild(label);
root.appendChild(anchor);
if (link.pagePrevents) anchor.addEventListener('click', (event) => event.preventDefault());
let preventedBeforeWindowEnd = null;
const last = (event) => { preventedBeforeWindowEnd = event.defaultPrevented; event.preventDefault(); };
window.addEventListener('click', last);
const target = link.onLabel ? label : anchor;
target.dispatchEvent(new MouseEvent('click', Object.assign(
  { bubbles: true, cancelable: true, composed: true, view: window, button: 0 }, click)));
window.removeEventListener('click', last);
holder.remove();
const requests = window.__openerRequests.slice();
const deadline = Date.now() + 20000;  // within the driver's 30 s for a script
const finish = () => {
  if (requests.some((request) => request.answer === null) && Date.now() < deadline) {
    setTimeout(finish, 20);
    return;
  }
  done({ prevented: preventedBeforeWindowEnd, requests, location: location.href });
};
finish();
"""

NEW_TAB = {"target": "_blank"}


class LinkClickTest(AppWindowCase):
    """Which clicks on links in the page are taken from the web view and handed on to be opened."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.driver.script(RECORD_OPENER_REQUESTS)

    def click(self, href, click=None, **link):
        link = {"href": href, "target": "", "inShadowRoot": False, "onLabel": False, "pagePrevents": False, **link}
        outcome = self.driver.async_script(CLICK_ADDED_LINK, link, click or {})
        self.assertTrue(outcome["location"].startswith("quorvella://localhost/"), outcome)
        return outcome

    def test_clicks_handed_on_are_prevented_and_refused_by_the_grant(self):
        cases = [
            ("https://example.com/clip?id=7", NEW_TAB, {}),
            ("mailto:support@example.com", NEW_TAB, {}),
            ("tel:+4930123456", NEW_TAB, {}),
            ("http://example.org/", NEW_TAB, {}),
            ("https://example.com/", {}, {"ctrlKey": True}),
            ("https://example.com/", {}, {"shiftKey": True}),
            ("https://example.com/", {**NEW_TAB, "onLabel": True}, {}),
            ("https://example.com/", {**NEW_TAB, "inShadowRoot": True, "onLabel": True}, {}),
        ]
        for href, link, click in cases:
            with self.subTest(href=href, link=link, click=click):
                outcome = self.click(href, click, **link)
                self.assertTrue(outcome["prevented"])
                self.assertEqual(outcome["requests"],
                                 [{"url": href, "answer": {"error": "opener.open_url not allowed"}}])

    def test_clicks_left_to_the_web_view(self):
        cases = [
            ("https://example.com/", NEW_TAB, {"altKey": True}),
            ("https://example.com/", NEW_TAB, {"metaKey": True}),
            ("https://example.com/", NEW_TAB, {"button": 1}),
            ("https://example.com/", NEW_TAB, {"ctrlKey": True, "altKey": True}),
            ("https://example.com/", {}, {}),
            ("mailto:support@example.com", {}, {}),
            ("file:///tmp/clip.mp4", NEW_TAB, {}),
            ("file:///tmp/clip.mp4", {}, {"ctrlKey": True}),
            ("quorvella://localhost/index.html", NEW_TAB, {}),
            (None, NEW_TAB, {}),
        ]
        for href, link, click in cases:
            with self.subTest(href=href, link=link, click=click):
                outcome = self.click(href, click, **link)
                self.assertFalse(outcome["prevented"])
                self.assertEqual(outcome["requests"], [])

    def test_click_a_page_handler_already_prevented_is_ignored(self):
        outcome = self.click("https://example.com/", None, target="_blank", pagePrevents=True)
        self.assertTrue(outcome["prevented"])
        self.assertEqual(outcome["requests"], [])


SILENT_SECRET_SERVICE = os.environ.get("QUORVELLA_SILENT_SECRET_SERVICE")


@unittest.skipUnless(SILENT_SECRET_SERVICE, "needs the stand-in Secret Service that never answers")
class SilentKeyringTest(AppWindowCase):
    """The app on a session bus whose Secret Service never answers, as a keyring waiting for its user."""

    @classmethod
    def setUpClass(cls):
        cls.bus_root = tempfile.mkdtemp(prefix="quorvella-bus-")
        config = os.path.join(cls.bus_root, "bus.conf")
        with open(config, "w") as out:
            out.write(f"""<busconfig><type>session</type><listen>unix:dir={cls.bus_root}</listen>
                <policy context="default"><allow send_destination="*" eavesdrop="true"/>
                <allow eavesdrop="true"/><allow own="*"/></policy></busconfig>""")
        cls.helpers = [subprocess.Popen(["dbus-daemon", "--nofork", "--print-address=1", f"--config-file={config}"],
                                        stdout=subprocess.PIPE, text=True)]
        address = cls.helpers[0].stdout.readline().strip()
        cls.helpers.append(subprocess.Popen([SILENT_SECRET_SERVICE, address], stdout=subprocess.PIPE, text=True))
        assert cls.helpers[1].stdout.readline().strip() == "ready"
        cls.session = Session({"DBUS_SESSION_BUS_ADDRESS": address, "NO_AT_BRIDGE": "1"})
        cls.driver = WebDriver(cls.session.port)
        cls.driver.start(EXECUTABLE)
        # The page asks for the key status as it starts: it appears all the same.
        cls.driver.wait_for_page()

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            for helper in reversed(cls.helpers):
                helper.kill()
                helper.wait()
            shutil.rmtree(cls.bus_root, ignore_errors=True)

    def test_other_commands_are_answered_while_a_key_command_waits(self):
        self.driver.script("""window.__keyCall = 'waiting';
            window.__QUORVELLA_BRIDGE__.invoke('save_api_key', { provider: 'claude', key: 'sk-ant-typed' })
              .then((value) => { window.__keyCall = { ok: value }; }, (error) => { window.__keyCall = { error }; });""")
        self.assertEqual(self.call("invoke", "cleanup_frames", {"paths": []}), {"ok": None})
        self.assertEqual(self.driver.script("return window.__keyCall;"), "waiting")


@unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
class MainWindowTest(AppWindowCase):
    """The one window as the X server sees it; a window of its own, since these tests resize it."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop = Desktop(cls.session)
        windows = cls.desktop.visible_windows("^Quorvella$")
        assert len(windows) == 1, f"expected one window named Quorvella, found {windows}"
        cls.window = windows.pop()
        cls.start_geometry = cls.desktop.geometry(cls.window)

    def test_opens_centred_at_its_start_size_with_its_title(self):
        screen_width, screen_height = map(int, self.desktop.run("getdisplaygeometry").split())
        x, y, width, height = self.start_geometry
        self.assertEqual((width, height), (1200, 780))
        self.assertLessEqual(abs(x - (screen_width - width) // 2), 1, self.start_geometry)
        self.assertLessEqual(abs(y - (screen_height - height) // 2), 1, self.start_geometry)
        self.assertEqual(self.desktop.run("getwindowname", self.window).strip(), "Quorvella")

    def test_grows_freely_but_never_below_its_minimum(self):
        # Without a window manager the server takes any size; the window itself must keep its minimum.
        cases = [((500, 400), (960, 640)), ((900, 700), (960, 700)), ((1000, 500), (1000, 640)),
                 ((960, 640), (960, 640)), ((1700, 1000), (1700, 1000))]
        for asked, expected in cases:
            with self.subTest(asked=asked):
                self.desktop.run("windowsize", self.window, *asked)
                size = lambda: self.desktop.geometry(self.window)[2:]
                wait_until(lambda: size() == expected, 30, lambda: f"size {size()}, expected {expected}")
                # The size holds, and the page is laid out at it.
                time.sleep(0.3)
                self.assertEqual(size(), expected)
                rect = self.driver.window_rect()
                self.assertEqual((rect["width"], rect["height"]), expected)
                viewport = self.driver.wait_for(
                    f"return innerWidth === {expected[0]} && innerHeight === {expected[1]};", timeout=30)
                self.assertTrue(viewport, self.driver.script("return [innerWidth, innerHeight];"))


@unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
class DialogScriptTest(AppWindowCase):
    """The page's alert and confirm show native dialogs without holding the page's script."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop = Desktop(cls.session)

    def setUp(self):
        self.known = self.desktop.visible_windows()

    def test_alert_returns_at_once_and_its_dialog_shows_afterwards(self):
        returned = self.driver.script("return String(window.alert('The export is ready.'));")
        self.assertEqual(returned, "undefined")
        dialog = self.desktop.new_window(self.known)
        self.assertEqual(self.desktop.run("getwindowname", dialog).strip(), "Quorvella")
        self.desktop.press(dialog, "Return")
        self.desktop.wait_closed(dialog)

    def test_confirm_answers_with_a_promise_of_the_choice(self):
        for keys, answer in ((("Escape",), False), (("alt+o",), True), (("alt+c",), False)):
            with self.subTest(keys=keys):
                is_promise = self.driver.script("""
                    window.__answer = 'pending';
                    const answer = window.confirm('Remove the batch?');
                    answer.then((value) => { window.__answer = value; });
                    return answer instanceof Promise;""")
                self.assertTrue(is_promise)
                dialog = self.desktop.new_window(self.known)
                self.assertEqual(self.driver.script("return window.__answer;"), "pending")
                self.desktop.press(dialog, *keys)
                self.desktop.wait_closed(dialog)
                settled = self.driver.wait_for("return window.__answer !== 'pending';", timeout=30)
                self.assertTrue(settled)
                self.assertIs(self.driver.script("return window.__answer;"), answer)


@unittest.skipUnless(os.environ.get("XDOTOOL"), "needs xdotool")
class SaveDialogWriteTest(AppWindowCase):
    """A path picked in the real save dialog can be written once."""

    def test_text_lands_at_the_picked_path_and_the_permit_is_spent(self):
        desktop = Desktop(self.session)
        folder = os.path.join(self.session.root, "home", "exports")
        os.makedirs(folder)
        picked = os.path.join(folder, "clip metadata.csv")
        contents = 'Filename,Title,Keywords\r\n"a.mp4","Dawn — over the lake","lake, mist"\n'
        known = desktop.visible_windows()
        self.driver.script("""
            window.__picked = 'pending';
            window.__QUORVELLA_BRIDGE__.saveDialog(
                { defaultPath: arguments[0], filters: [{ name: 'CSV', extensions: ['csv'] }] })
              .then((path) => { window.__picked = { ok: path }; }, (error) => { window.__picked = { error }; });""",
                           os.path.join(self.session.root, "home", "untitled.csv"))
        dialog = desktop.new_window(known)
        desktop.press(dialog, "ctrl+a")
        desktop.type_text(dialog, picked)
        desktop.press(dialog, "Return")
        desktop.wait_closed(dialog)
        answer = self.driver.wait_for("return window.__picked === 'pending' ? null : window.__picked;", timeout=30)
        self.assertEqual(answer, {"ok": picked})

        self.assertEqual(self.call("writeTextFile", picked, contents), {"ok": None})
        with open(picked, "rb") as written:
            self.assertEqual(written.read(), contents.encode())

        again = self.call("writeTextFile", picked, "replaced\n")
        self.assertEqual(again, {"error": f"Writing to {picked} is not allowed: only the file just chosen "
                                          "in the save dialog can be written.", "type": "string"})
        with open(picked, "rb") as written:
            self.assertEqual(written.read(), contents.encode())


class FileDropTest(AppWindowCase):
    """A window of its own: a dialog left open by another test would take the pointer."""

    @unittest.skipUnless(can_drag_files(), "needs the drag source program and xdotool")
    def test_dropped_files_reach_the_page_with_their_paths(self):
        clip = os.path.join(self.session.root, "home", "My Clip.MP4")
        open(clip, "wb").close()
        self.driver.async_script("""
            const done = arguments[arguments.length - 1];
            window.__drops = [];
            window.__QUORVELLA_BRIDGE__.onDragDrop((event) => window.__drops.push(event)).then(() => done(true));""")
        with files_dragged_onto_window(self.driver, self.session, [clip]):
            drops = self.driver.wait_for(
                "return window.__drops.some((e) => e.type === 'drop') ? window.__drops : null", timeout=30)
        self.assertTrue(drops, "no drop reached the page: %r" % self.driver.script("return window.__drops"))
        types = [event["type"] for event in drops]
        self.assertEqual(types[0], "enter")
        self.assertEqual(drops[-1], {"type": "drop", "paths": [clip]})
        self.assertNotIn("leave", types)
        self.assertTrue(self.driver.script("return location.href").startswith("quorvella://localhost/"))


class FolderDropTest(AppWindowCase):
    """A camera card's folder dropped on the Queue screen of the real page."""

    @unittest.skipUnless(can_drag_files(), "needs the drag source program and xdotool")
    def test_a_dropped_folder_adds_the_clips_inside_it_in_path_order(self):
        home = os.path.join(self.session.root, "home")
        card = os.path.join(home, "Card 1")
        loose = os.path.join(home, "Loose take.avi")
        # Written in reverse so that neither creation order nor listing order can pass for path order.
        for name in ["sub/C001.mkv", "notes.txt", "B001.MOV", "A001.mp4", "._A001.mp4"]:
            path = os.path.join(card, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if name.endswith(".txt"):
                with open(path, "w") as notes:
                    notes.write("shot list\n")
            else:
                subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                "testsrc2=size=64x36:rate=5:duration=1", "-pix_fmt", "yuv420p", path], check=True)
        open(loose, "wb").close()

        self.driver.script("localStorage.setItem('clipvane:onboarding-complete', 'true');")
        self.driver.reload(QUEUE_SHOWN)
        queued = lambda: json.loads(self.driver.script(
            "return localStorage.getItem('clipvane:queue') || '[]'"))

        with files_dragged_onto_window(self.driver, self.session, [card, loose]):
            wait_until(queued, 30, "the drop added nothing")
        time.sleep(0.5)  # a later event would add more
        self.assertEqual([(clip["filename"], clip["path"]) for clip in queued()],
                         [("A001.mp4", os.path.join(card, "A001.mp4")),
                          ("B001.MOV", os.path.join(card, "B001.MOV")),
                          ("C001.mkv", os.path.join(card, "sub", "C001.mkv")),
                          ("Loose take.avi", loose)])


def stored_on_disk(session, text):
    """True when a file of the app's data folder holds text, as the web view stores it (UTF-16) or as UTF-8."""
    wanted = (text.encode("utf-16-le"), text.encode())
    for folder, _, files in os.walk(os.path.join(session.root, "data")):
        for name in files:
            try:
                with open(os.path.join(folder, name), "rb") as stored:
                    content = stored.read()
            except OSError:
                continue
            if any(form in content for form in wanted):
                return True
    return False


class StoredDataTest(unittest.TestCase):
    def test_page_storage_survives_a_restart(self):
        session = Session()
        driver = WebDriver(session.port)
        try:
            driver.start(EXECUTABLE)
            driver.wait_for_page()
            driver.script("localStorage.setItem('e2e-kept', 'still here');")
            # The storage reaches the disk a little later: the window goes once it is there.
            wait_until(lambda: stored_on_disk(session, "still here"), 60, "the stored value never reached the disk")
            driver.stop()
            driver.start(EXECUTABLE)
            driver.wait_for_page()
            self.assertEqual(driver.script("return localStorage.getItem('e2e-kept');"), "still here")
        finally:
            driver.stop()
            session.close()


if __name__ == "__main__":
    EXECUTABLE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
