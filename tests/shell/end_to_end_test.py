#!/usr/bin/env python3
"""Drives the real quorvella executable through WebKitWebDriver in a private X server.

usage: end_to_end_test.py QUORVELLA_EXECUTABLE

The executable must come from a build with QUORVELLA_TEST_HOOKS=ON (WebDriver control).
HOME and the XDG folders point into a temporary folder for the whole run.
"""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean of the shared module's cache
from app_driver import BRIDGE_CALL, Session, WebDriver, can_drag_files, files_dragged_onto_window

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
        result = self.driver.async_script("""
            const done = arguments[arguments.length - 1];
            let violation = null;
            document.addEventListener('securitypolicyviolation',
                (event) => { violation = event.violatedDirective; }, { once: true });
            const script = document.createElement('script');
            script.textContent = 'window.__inlineScriptRan = true;';
            document.body.appendChild(script);
            setTimeout(() => done({ ran: window.__inlineScriptRan === true, violation }), 300);""")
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

    def test_confirm_answers_with_a_promise(self):
        kind = self.driver.script("const answer = window.confirm('Sure?'); "
                                  "return answer instanceof Promise;")
        self.assertTrue(kind)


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
                "return window.__drops.some((e) => e.type === 'drop') ? window.__drops : null", timeout=10)
        self.assertTrue(drops, "no drop reached the page: %r" % self.driver.script("return window.__drops"))
        types = [event["type"] for event in drops]
        self.assertEqual(types[0], "enter")
        self.assertEqual(drops[-1], {"type": "drop", "paths": [clip]})
        self.assertNotIn("leave", types)
        self.assertTrue(self.driver.script("return location.href").startswith("quorvella://localhost/"))


class StoredDataTest(unittest.TestCase):
    def test_page_storage_survives_a_restart(self):
        session = Session()
        driver = WebDriver(session.port)
        try:
            driver.start(EXECUTABLE)
            driver.wait_for("return document.readyState === 'complete'")
            driver.script("localStorage.setItem('e2e-kept', 'still here');")
            # Give the storage a moment to reach the disk before the window goes.
            time.sleep(1.5)
            driver.stop()
            driver.start(EXECUTABLE)
            driver.wait_for("return document.readyState === 'complete'")
            self.assertEqual(driver.script("return localStorage.getItem('e2e-kept');"), "still here")
        finally:
            driver.stop()
            session.close()


if __name__ == "__main__":
    EXECUTABLE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
