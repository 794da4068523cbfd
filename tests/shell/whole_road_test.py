#!/usr/bin/env python3
"""One clip from a real drop to a stored result in the real quorvella executable: the page, the bridge, the
commands, ffprobe/ffmpeg/ExifTool, HTTPS to loopback stand-ins for Claude and Nominatim, and back.

usage: whole_road_test.py QUORVELLA_EXECUTABLE

Needs a build with QUORVELLA_TEST_HOOKS=ON, a Secret Service on the session bus (scripts/with-test-session),
ffmpeg, exiftool, openssl, and the drag source program and xdotool named by QUORVELLA_DRAG_SOURCE and XDOTOOL.
"""

import base64
import glob
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse

sys.dont_write_bytecode = True  # keep the source folder clean of the shared module's cache
from app_driver import (BRIDGE_CALL, QUEUE_SHOWN, Session, WebDriver, can_drag_files, files_dragged_onto_window,
                        wait_until)

EXECUTABLE = None

CLAUDE_KEY = "sk-ant-road-test-0123456789"
LATITUDE, LONGITUDE = 48.1372, 11.5756
PLACE_LABEL = "Munich, Bavaria, Germany"
MODEL_RESULT = {
    "title": "Colour test card with a running frame counter",
    "description": "A synthetic broadcast test pattern with colour bars and a moving counter.",
    "keywords": ["test card", "colour bars", "broadcast", "no people"],
    "locationGuess": "A television studio",
}
SETTINGS = {"provider": "claude-haiku", "targetKeywordCount": 12, "frameSampleSeconds": 2}
VOCABULARY = {"preferredKeywords": ["test card", "colour bars"], "styleNotes": "  Plain British spelling.  "}


def run_quietly(*command, cwd=None):
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_gps_clip(path):
    run_quietly("ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=6:size=640x360:rate=25",
                "-pix_fmt", "yuv420p", path)
    run_quietly("exiftool", "-overwrite_original", f"-Keys:GPSCoordinates={LATITUDE}, {LONGITUDE}, 519", path)


def make_test_pki(folder):
    """A throw-away CA and a loopback server certificate it signed; answers (ca, cert, key) paths."""
    ca, ca_key = os.path.join(folder, "ca.pem"), os.path.join(folder, "ca.key")
    cert, key = os.path.join(folder, "server.pem"), os.path.join(folder, "server.key")
    request, extensions = os.path.join(folder, "server.csr"), os.path.join(folder, "server.ext")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run_quietly("openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "1",
                "-subj", "/CN=Quorvella road test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run_quietly("openssl", "req", *ec, "-keyout", key, "-out", request, "-subj", "/CN=127.0.0.1")
    with open(extensions, "w") as out:
        out.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    run_quietly("openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                "-out", cert, "-days", "1", "-extfile", extensions)
    return ca, cert, key


class StandIn:
    """A loopback HTTPS server that records each request and answers it with respond(request)."""

    def __init__(self, cert, key, respond):
        self.requests = []
        self.lock = threading.Lock()
        stand_in = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"  # also answers curl's Expect: 100-continue

            def handle_any(self):
                length = int(self.headers.get("Content-Length") or 0)
                request = {"method": self.command, "path": self.path, "headers": dict(self.headers.items()),
                           "body": self.rfile.read(length) if length else b""}
                status, body = respond(request)
                with stand_in.lock:
                    stand_in.requests.append(request)
                payload = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

            do_GET = do_POST = handle_any

            def log_message(self, *args):
                pass

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.url = f"https://127.0.0.1:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def recorded(self):
        with self.lock:
            return list(self.requests)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(timeout=10)


def header(request, name):
    return {key.lower(): value for key, value in request["headers"].items()}.get(name.lower())


class WholeRoadTest(unittest.TestCase):

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="quorvella-road-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.clip = os.path.join(self.work, "harbour walk.mp4")
        make_gps_clip(self.clip)
        ca, cert, key = make_test_pki(self.work)
        self.app_temp = os.path.join(self.work, "app-temp")
        os.mkdir(self.app_temp)

        self.claude = StandIn(cert, key, self.answer_claude)
        self.addCleanup(self.claude.close)
        self.nominatim = StandIn(cert, key, lambda request: (200, {
            "place_id": 1, "display_name": "Marienplatz, Munich, Bavaria, Germany",
            "address": {"road": "Marienplatz", "city": "Munich", "state": "Bavaria", "country": "Germany"}}))
        self.addCleanup(self.nominatim.close)

        self.session = Session({"QUORVELLA_TEST_ANTHROPIC_URL": self.claude.url,
                                "QUORVELLA_TEST_NOMINATIM_URL": self.nominatim.url,
                                "QUORVELLA_TEST_CA_FILE": ca, "TMPDIR": self.app_temp})
        self.addCleanup(self.session.close)
        self.driver = WebDriver(self.session.port)
        self.driver.start(EXECUTABLE)
        self.addCleanup(self.driver.stop)
        self.driver.wait_for_page()
        # The keyring outlives this app; leave no key behind for other tests.
        self.addCleanup(self.call, "invoke", "delete_api_key", {"provider": "claude"})

    def answer_claude(self, request):
        # What the sampled frames look like on disk while the model is being asked.
        request["frame_files"] = {}
        for path in sorted(glob.glob(os.path.join(self.app_temp, "quorvella-frames-*", "*"))):
            with open(path, "rb") as frame:
                request["frame_files"][path] = frame.read()
        text = "```json\n" + json.dumps(MODEL_RESULT, indent=2) + "\n```"
        return 200, {"id": "msg_road", "type": "message", "role": "assistant", "model": "stand-in",
                     "content": [{"type": "text", "text": text}], "stop_reason": "end_turn",
                     "usage": {"input_tokens": 1, "output_tokens": 1}}

    def call(self, method, *args):
        return self.driver.async_script(BRIDGE_CALL, method, *args)

    def stored(self, key):
        text = self.driver.script("return localStorage.getItem(arguments[0]);", key)
        return None if text is None else json.loads(text)

    def queue_record(self):
        queue = self.stored("clipvane:queue") or []
        return queue[0] if len(queue) == 1 else None

    def prepare_page(self):
        self.assertEqual(self.call("invoke", "save_api_key", {"provider": "claude", "key": CLAUDE_KEY}),
                         {"ok": None})
        self.driver.script("""
            localStorage.setItem('clipvane:onboarding-complete', 'true');
            localStorage.setItem('clipvane:analysis-settings', JSON.stringify(arguments[0]));
            localStorage.setItem('clipvane:vocabulary', JSON.stringify(arguments[1]));""", SETTINGS, VOCABULARY)
        self.driver.reload(QUEUE_SHOWN)
        # Pick the model the way a user does; the choice is stored at once.
        self.driver.click(self.driver.find("//select/option[@value='claude-sonnet']"))
        wait_until(lambda: (self.stored("clipvane:analysis-settings") or {}).get("provider") == "claude-sonnet",
                   10, lambda: f"model choice not stored: {self.stored('clipvane:analysis-settings')}")

    def drop_clip_and_wait_for_probe(self):
        with files_dragged_onto_window(self.driver, self.session, [self.clip]):
            wait_until(self.queue_record, 30, lambda: f"the drop added no clip: {self.stored('clipvane:queue')}")
        wait_until(lambda: (self.queue_record() or {}).get("resolution") and self.driver.script(
            "return document.querySelector('.queue-thumb img') !== null"),
            30, lambda: f"no probe or thumbnail: {self.queue_record()}")

    def run_analysis(self):
        self.driver.click(self.driver.find("//button[normalize-space()='Start analysis']"))
        # A fast run may be over before a first look, so wait only for its end: the clip settled and the
        # button back, which comes after the batch is saved.
        wait_until(lambda: (self.queue_record() or {}).get("status") in ("done", "error") and self.driver.script(
            "const button = document.querySelector('.screen-header .btn-primary');"
            "return button.textContent.trim() === 'Start analysis' && !button.disabled;"),
            60, lambda: f"the run did not end: {self.queue_record()}")

    @unittest.skipUnless(can_drag_files(), "needs the drag source program and xdotool")
    def test_a_dropped_clip_is_analysed_through_the_real_services(self):
        self.prepare_page()
        self.drop_clip_and_wait_for_probe()
        record = self.queue_record()
        self.assertEqual((record["filename"], record["path"], record["resolution"], record["status"]),
                         ("harbour walk.mp4", self.clip, "640x360", "queued"))
        self.assertAlmostEqual(record["durationSec"], 6.0, delta=0.1)

        self.run_analysis()

        record = self.queue_record()
        self.assertEqual(record["status"], "done", record)
        self.assertNotIn("errorMessage", record)
        self.assertEqual({field: record.get(field) for field in ("title", "description", "keywords")},
                         {field: MODEL_RESULT[field] for field in ("title", "description", "keywords")})
        self.assertEqual(record["location"], PLACE_LABEL)
        self.assertEqual(self.driver.script("return document.querySelector('.queue-clip-sub').textContent"),
                         MODEL_RESULT["title"])

        frame_count = self.check_claude_request()
        self.check_nominatim_request()
        self.assertEqual(glob.glob(os.path.join(self.app_temp, "quorvella-frames-*")), [],
                         "the sampled frames were not cleaned up")

        usage = self.stored("clipvane:usage-log")
        self.assertEqual(len(usage), 1, usage)
        self.assertEqual({k: usage[0][k] for k in ("filename", "provider", "frameCount", "status")},
                         {"filename": "harbour walk.mp4", "provider": "claude-sonnet",
                          "frameCount": frame_count, "status": "done"})
        self.assertGreater(usage[0]["estimatedCost"], 0)
        history = self.stored("clipvane:batch-history")
        self.assertEqual(len(history), 1, history)
        self.assertEqual([(clip["status"], clip["title"], clip["location"]) for clip in history[0]["files"]],
                         [("done", MODEL_RESULT["title"], PLACE_LABEL)])

    def check_claude_request(self):
        requests = self.claude.recorded()
        self.assertEqual(len(requests), 1, requests)
        request = requests[0]
        self.assertEqual((request["method"], request["path"]), ("POST", "/v1/messages"))
        self.assertEqual(header(request, "x-api-key"), CLAUDE_KEY)
        self.assertEqual(header(request, "anthropic-version"), "2023-06-01")
        body = json.loads(request["body"])
        self.assertEqual((body["model"], body["max_tokens"]), ("claude-sonnet-5-5", 1024))
        self.assertEqual(len(body["messages"]), 1)
        message = body["messages"][0]
        self.assertEqual(message["role"], "user")
        *images, text = message["content"]

        # Every frame file on disk went out, in order, as a JPEG image block before the instruction.
        frames = request["frame_files"]
        self.assertGreaterEqual(len(frames), 2, frames)
        self.assertEqual([os.path.basename(path) for path in frames],
                         [f"frame_{n:03d}.jpg" for n in range(1, len(frames) + 1)])
        self.assertEqual(len({os.path.dirname(path) for path in frames}), 1, frames)
        self.assertEqual(len(images), len(frames))
        for image, (path, contents) in zip(images, frames.items()):
            self.assertEqual((image["type"], image["source"]["type"], image["source"]["media_type"]),
                             ("image", "base64", "image/jpeg"))
            data = base64.b64decode(image["source"]["data"], validate=True)
            self.assertTrue(data.startswith(b"\xff\xd8"), "not a JPEG")
            self.assertEqual(data, contents, path)

        self.assertEqual(text["type"], "text")
        instruction = text["text"]
        self.assertIn("keywords: about 12 relevant", instruction)
        self.assertIn("test card, colour bars", instruction)
        self.assertTrue(instruction.endswith("Plain British spelling."), instruction[-200:])
        return len(frames)

    def check_nominatim_request(self):
        requests = self.nominatim.recorded()
        self.assertEqual(len(requests), 1, requests)
        request = requests[0]
        address = urllib.parse.urlsplit(request["path"])
        self.assertEqual((request["method"], address.path), ("GET", "/reverse"))
        query = dict(urllib.parse.parse_qsl(address.query))
        self.assertEqual((query["format"], query["zoom"], query["addressdetails"]), ("json", "10", "1"))
        self.assertAlmostEqual(float(query["lat"]), LATITUDE, places=6)
        self.assertAlmostEqual(float(query["lon"]), LONGITUDE, places=6)
        self.assertTrue(header(request, "User-Agent").startswith("Quorvella/1.0.0 (desktop app; "))


if __name__ == "__main__":
    EXECUTABLE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
