#!/usr/bin/env python3
"""Drives the real quorvella executable through WebKitWebDriver in a private X server.

usage: end_to_end_test.py QUORVELLA_EXECUTABLE

The executable must come from a build with QUORVELLA_TEST_HOOKS=ON (WebDriver control).
HOME and the XDG folders point into a temporary folder for the whole run.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

EXECUTABLE = None


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class WebDriver:
    """The few WebDriver calls the tests need, over plain HTTP."""

    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def request(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as response:
                return json.loads(response.read() or b"null")["value"]
        except urllib.error.HTTPError as error:
            raise AssertionError(f"{method} {path}: {error.code} {error.read().decode(errors='replace')}")

    def start(self, executable):
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": executable, "args": []}}}}
        self.session = self.request("POST", "/session", capabilities, timeout=90)["sessionId"]

    def stop(self):
        if self.session:
            try:
                self.request("DELETE", f"/session/{self.session}")
            finally:
                self.session = None

    def script(self, source, *args):
        return self.request("POST", f"/session/{self.session}/execute/sync",
                            {"script": source, "args": list(args)})

    def async_script(self, source, *args):
        return self.request("POST", f"/session/{self.session}/execute/async",
                            {"script": source, "args": list(args)})

    def wait_for(self, source, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            value = self.script(source)
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.2)


# Calls a bridge method and reports {ok: value} or {error: value, type: typeof value}.
BRIDGE_CALL = """
const done = arguments[arguments.length - 1];
const [method, ...args] = arguments;
window.__QUORVELLA_BRIDGE__[method](...args.slice(0, args.length - 1))
  .then((value) => done({ ok: value === undefined ? null : value }),
        (error) => done({ error: error, type: typeof error }));
"""


class Session:
    """An X server, a private home and WebKitWebDriver, shared by the tests."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quorvella-e2e-")
        self.processes = []
        env = dict(os.environ)
        for name in ("home", "data", "config", "cache", "runtime"):
            os.makedirs(os.path.join(self.root, name), mode=0o700)
        env.update(HOME=os.path.join(self.root, "home"), XDG_DATA_HOME=os.path.join(self.root, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                   XDG_CACHE_HOME=os.path.join(self.root, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.root, "runtime"), QUORVELLA_TEST_AUTOMATION="1")
        if not env.get("DISPLAY"):
            env["DISPLAY"] = self.start_x_server()
        self.env = env
        self.port = free_port()
        log = open(os.path.join(self.root, "webdriver.log"), "wb")
        self.processes.append(subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                               stdout=log, stderr=subprocess.STDOUT))
        self.wait_for_port(self.port)

    def start_x_server(self):
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            return ":" + pipe.readline().strip()

    @staticmethod
    def wait_for_port(port):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("WebKitWebDriver did not start")

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
        if os.environ.get("QUORVELLA_E2E_KEEP"):
            print(f"kept {self.root}", file=sys.stderr)
        else:
            shutil.rmtree(self.root, ignore_errors=True)


class AppWindowCase(unittest.TestCase):
    """The app started once for the tests of a class."""

    session = None

    @classmethod
    def setUpClass(cls):
        cls.session = Session()
        cls.driver = WebDriver(cls.session.port)
        cls.driver.start(EXECUTABLE)
        cls.driver.wait_for("return document.readyState === 'complete' && "
                            "document.getElementById('root') !== null && "
                            "document.getElementById('root').childElementCount > 0")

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

    @unittest.skipUnless(os.environ.get("QUORVELLA_DRAG_SOURCE") and os.environ.get("XDOTOOL"),
                         "needs the drag source program and xdotool")
    def test_dropped_files_reach_the_page_with_their_paths(self):
        clip = os.path.join(self.session.root, "home", "My Clip.MP4")
        open(clip, "wb").close()
        self.driver.async_script("""
            const done = arguments[arguments.length - 1];
            window.__drops = [];
            window.__QUORVELLA_BRIDGE__.onDragDrop((event) => window.__drops.push(event)).then(() => done(true));""")
        uri = "file://" + urllib.request.pathname2url(clip)
        source = subprocess.Popen([os.environ["QUORVELLA_DRAG_SOURCE"], uri], env=self.session.env)
        try:
            xdotool = os.environ["XDOTOOL"]
            time.sleep(1.0)
            rect = self.driver.request("GET", f"/session/{self.driver.session}/window/rect")
            target_x, target_y = rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2
            run = lambda *args: subprocess.run([xdotool, *map(str, args)], env=self.session.env, check=True)
            run("mousemove", 60, 60)
            run("mousedown", 1)
            for step in range(1, 21):
                run("mousemove", 60 + (target_x - 60) * step // 20, 60 + (target_y - 60) * step // 20)
                time.sleep(0.03)
            time.sleep(0.3)
            run("mouseup", 1)
            drops = self.driver.wait_for(
                "return window.__drops.some((e) => e.type === 'drop') ? window.__drops : null", timeout=10)
        finally:
            source.terminate()
            source.wait(timeout=10)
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
