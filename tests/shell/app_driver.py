"""Shared pieces of the tests that drive the real quorvella executable: a private X server and home,
WebKitWebDriver, a small WebDriver client and a real file drag from another program."""

import contextlib
import ctypes
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"

# A script expression that holds once the page shows the Queue screen.
QUEUE_SHOWN = "document.querySelector('.queue-screen') !== null"


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def wait_until(condition, timeout, message, interval=0.1):
    """Polls condition until it gives a true value, which is returned; fails with message at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(message() if callable(message) else message)
        time.sleep(interval)


class WebDriverError(AssertionError):
    """A WebDriver call the driver answered with an error; code is the protocol's error name."""

    def __init__(self, call, status, body):
        super().__init__(f"{call}: {status} {body}")
        try:
            self.code = json.loads(body)["value"]["error"]
        except (ValueError, KeyError, TypeError):
            self.code = None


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
            raise WebDriverError(f"{method} {path}", error.code, error.read().decode(errors="replace"))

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

    def find(self, xpath, timeout=30):
        """The element at xpath, once the page has rendered it."""
        def found():
            try:
                return self.request("POST", f"/session/{self.session}/element",
                                    {"using": "xpath", "value": xpath})[ELEMENT_KEY]
            except WebDriverError as error:
                if error.code != "no such element":
                    raise
                return None
        return wait_until(found, timeout, f"no element at {xpath}", interval=0.2)

    def click(self, element):
        self.request("POST", f"/session/{self.session}/element/{element}/click", {})

    def window_rect(self):
        return self.request("GET", f"/session/{self.session}/window/rect")

    def wait_for_page(self, timeout=60):
        """Waits until the page is loaded and rendered; a cold machine takes a while to start the view."""
        wait_until(lambda: self.script("return document.readyState === 'complete' && "
                                       "document.getElementById('root') !== null && "
                                       "document.getElementById('root').childElementCount > 0"),
                   timeout, "the page did not appear")

    def reload(self, shown, timeout=60):
        """Reloads the page and waits until the new document answers, with the script expression shown true.

        The old document goes on answering for a while and may show the same, so its window is marked first;
        calls that fail while one document gives way to the other are waited through."""
        self.script("window.__replacedByReload = true;")
        self.request("POST", f"/session/{self.session}/refresh", {})
        errors = []
        def new_page_shown():
            try:
                return self.script("return window.__replacedByReload === undefined && "
                                   f"document.readyState === 'complete' && ({shown});")
            except WebDriverError as error:
                errors.append(error)
                return False
        wait_until(new_page_shown, timeout,
                   lambda: f"the reloaded page did not show {shown}; last error: {errors[-1] if errors else None}")


# Calls a bridge method and reports {ok: value} or {error: value, type: typeof value}.
BRIDGE_CALL = """
const done = arguments[arguments.length - 1];
const [method, ...args] = arguments;
window.__QUORVELLA_BRIDGE__[method](...args.slice(0, args.length - 1))
  .then((value) => done({ ok: value === undefined ? null : value }),
        (error) => done({ error: error, type: typeof error }));
"""


class Session:
    """An X server, a private home and WebKitWebDriver; extra_env reaches the app through the driver."""

    def __init__(self, extra_env=None):
        self.root = tempfile.mkdtemp(prefix="quorvella-e2e-")
        self.processes = []
        env = dict(os.environ)
        for name in ("home", "data", "config", "cache", "runtime"):
            os.makedirs(os.path.join(self.root, name), mode=0o700)
        env.update(HOME=os.path.join(self.root, "home"), XDG_DATA_HOME=os.path.join(self.root, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                   XDG_CACHE_HOME=os.path.join(self.root, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.root, "runtime"), QUORVELLA_TEST_AUTOMATION="1")
        # Every outside service of these tests is on loopback.
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
            env.pop(name, None)
        # The web process may still write its shader cache after the folder is removed.
        env["MESA_SHADER_CACHE_DISABLE"] = "true"
        env.update(extra_env or {})
        if not env.get("DISPLAY"):
            env["DISPLAY"] = self.start_x_server()
        self.env = env
        self.port = free_port()
        with open(os.path.join(self.root, "webdriver.log"), "wb") as log:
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


def can_drag_files():
    return bool(os.environ.get("QUORVELLA_DRAG_SOURCE") and os.environ.get("XDOTOOL"))


@contextlib.contextmanager
def files_dragged_onto_window(driver, session, paths):
    """Drags paths from a separate GTK program onto the middle of the app's window with the real pointer.

    The body waits for what the drop should bring about; the drag source must live until the data is taken."""
    uris = ["file://" + urllib.request.pathname2url(path) for path in paths]
    xdotool = os.environ["XDOTOOL"]
    run = lambda *args: subprocess.run([xdotool, *map(str, args)], env=session.env, check=True,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    source = subprocess.Popen([os.environ["QUORVELLA_DRAG_SOURCE"], *uris], env=session.env)
    try:
        # The source window sits at the top left corner once it is mapped.
        wait_until(lambda: subprocess.run([xdotool, "search", "--onlyvisible", "--pid", str(source.pid)],
                                          env=session.env, stdout=subprocess.PIPE,
                                          stderr=subprocess.DEVNULL).stdout.strip(),
                   10, "the drag source window did not appear")
        rect = driver.window_rect()
        target_x, target_y = rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2
        run("mousemove", 60, 60)
        run("mousedown", 1)
        for step in range(1, 21):
            run("mousemove", 60 + (target_x - 60) * step // 20, 60 + (target_y - 60) * step // 20)
            time.sleep(0.03)
        time.sleep(0.3)
        run("mouseup", 1)
        yield
    finally:
        source.terminate()
        source.wait(timeout=10)


class Desktop:
    """The X windows of the session seen through xdotool: no window manager runs, so focus is given directly."""

    def __init__(self, session):
        self.env = session.env
        self.xdotool = os.environ["XDOTOOL"]

    def run(self, *args):
        return subprocess.run([self.xdotool, *map(str, args)], env=self.env, check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stdout

    def visible_windows(self, name_pattern=""):
        found = subprocess.run([self.xdotool, "search", "--onlyvisible", "--name", name_pattern], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
        return set(found.split())

    def geometry(self, window):
        """(x, y, width, height) of a window."""
        fields = dict(line.split("=", 1) for line in self.run("getwindowgeometry", "--shell", window).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def new_window(self, known, timeout=30):
        """Waits for a visible window that is not in known; GTK's 1 x 1 helper windows do not count."""
        def shown():
            fresh = []
            for window in self.visible_windows() - known:
                try:
                    if self.geometry(window)[2] > 1:
                        fresh.append(window)
                except subprocess.CalledProcessError:
                    pass  # gone again between the search and the question
            return fresh[0] if len(fresh) == 1 else None
        return wait_until(shown, timeout, "no new window appeared")

    def wait_closed(self, window, timeout=30):
        wait_until(lambda: window not in self.visible_windows(), timeout, f"window {window} stayed open")

    def press(self, window, *keys):
        """Gives window the keyboard focus and presses keys one after another."""
        self.run("windowfocus", "--sync", window)
        for key in keys:
            self.run("key", "--clearmodifiers", key)
            time.sleep(0.1)

    def type_text(self, window, text):
        self.run("windowfocus", "--sync", window)
        self.run("type", "--delay", 20, text)


REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINDOW_SIZES = [(960, 640), (1200, 780), (1920, 1080)]


def make_clip(path, seconds=6, size="640x360", rate=25):
    """A test-card clip made by ffmpeg."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc=duration={seconds}:size={size}:rate={rate}", "-preset", "ultrafast",
                    "-pix_fmt", "yuv420p", path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def start_tour(driver, clip_path):
    """Stores the screen tour's queue, usage and history around clip_path and reloads the page on it.

    The tour (web/e2e/screen-tour.js) then opens each screen and dialog by name: open_stop(driver, name)."""
    with open(os.path.join(REPO, "web", "e2e", "screen-tour.js")) as source:
        tour = source.read()
    driver.script(tour)
    driver.script("""
        const items = window.__SCREEN_TOUR__.storage(arguments[0]);
        for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);""", clip_path)
    driver.reload(QUEUE_SHOWN)
    driver.script(tour)
    return tour


def open_stop(driver, name):
    failure = driver.async_script("""
        const done = arguments[arguments.length - 1];
        window.__SCREEN_TOUR__.open(arguments[0]).then(() => done(null), (error) => done(String(error)));""",
                                  name)
    assert failure is None, f"the tour did not reach {name}: {failure}"


def resize_window(desktop, driver, window, size):
    """Sizes the app's window and waits until the page is laid out at that size."""
    desktop.run("windowsize", window, *size)
    wait_until(lambda: driver.script(f"return innerWidth === {size[0]} && innerHeight === {size[1]};"), 30,
               lambda: f"the page did not reach {size}: {driver.script('return [innerWidth, innerHeight];')}")
    time.sleep(0.3)


def close_window_as_user(session, window):
    """Asks window to close as a window manager's close button does: with a WM_DELETE_WINDOW message."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(session.env["DISPLAY"].encode())
    assert display, "cannot open the test display"
    try:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window)
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        assert x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event)), "the message was not sent"
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def is_running(pid):
    """True while the process exists and has not ended as a zombie waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def app_window(desktop):
    windows = desktop.visible_windows("^Quorvella$")
    assert len(windows) == 1, f"expected one window named Quorvella, found {windows}"
    return windows.pop()


def web_processes(session):
    """Process ids of the web content processes below the session's WebKitWebDriver."""
    return processes_below_driver(session, b"WebKitWebProcess")


def processes_below_driver(session, program):
    """Process ids of the programs whose path ends in program, started below the session's WebKitWebDriver."""
    driver = next(p for p in session.processes if os.path.basename(p.args[0]) == "WebKitWebDriver")
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except OSError:
                pass
    def below_driver(pid):
        while pid > 1:
            pid = parents.get(pid, 0)
            if pid == driver.pid:
                return True
        return False
    found = []
    for pid in parents:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                path = cmdline.read().split(b"\0")[0]
        except OSError:
            continue
        if path.endswith(program) and below_driver(pid):
            found.append(pid)
    return found
