#!/usr/bin/env python3
"""A stand-in lyrics database on 127.0.0.1 for the tests: the API's get,
search, request-challenge and publish, with the publish token checked as the
real server checks it, by hashlib rather than by the program under test.

The first path segment before /api picks a misbehaviour:
  /error500/api/...   500 with the server's JSON error
  /badjson/api/...    200 with a body that is no JSON
  /huge/api/...       200 with 10 MB and no length (read until closed)
  /hugelen/api/...    200 announcing 10 MB
  /hang/api/...       never answers
  /reset/api/...      resets the connection
  /shortexpiry/api/request-challenge  a challenge valid for one second
/_verify?prefix=&nonce= answers hashlib's verdict without using the prefix.

Prints "PORT <n>" first, then one JSON line per request (path, headers,
body) so that the test sees what was sent."""

import argparse
import hashlib
import json
import secrets
import socket
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

TRACKS = [
    {"id": 1, "trackName": "夜明けの歌", "artistName": "テスト歌手", "albumName": "はじまり",
     "duration": 200.0, "instrumental": False,
     "plainLyrics": "一行目\n二行目",
     "syncedLyrics": "[00:01.00]一行目\n[00:05.00]二行目\n[00:09.00]"},
    {"id": 2, "trackName": "夜明けの歌 (ライブ)", "artistName": "テスト歌手", "albumName": "ライブ",
     "duration": 230.0, "instrumental": False,
     "plainLyrics": "ライブの一行目\nライブの二行目", "syncedLyrics": None},
]

lock = threading.Lock()
challenges = {}  # prefix -> expiry (monotonic seconds)
published = []


def meets(prefix, nonce, target):
    digest = hashlib.sha256((prefix + nonce).encode()).digest()
    for h, t in zip(digest, target):
        if h != t:
            return h < t
    return True


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in two writes: without this, each answer waits
    # out a delayed acknowledgement.
    disable_nagle_algorithm = True
    target = b""

    def log_message(self, *args):
        pass

    def reply(self, status, value):
        body = json.dumps(value, ensure_ascii=False).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def error_reply(self, status, name, message):
        self.reply(status, {"statusCode": status, "error": name, "message": message})

    def record(self, body):
        line = {"method": self.command, "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace")}
        with lock:
            print(json.dumps(line, ensure_ascii=False), flush=True)

    def do_GET(self):
        self.handle_any(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_any(self.rfile.read(length) if length else b"")

    def handle_any(self, body):
        self.record(body)
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        parts = url.path.split("/api/", 1)
        mode = parts[0].strip("/")
        route = parts[1] if len(parts) == 2 else url.path
        if url.path == "/_verify":
            ok = meets(query["prefix"], query["nonce"], self.target)
            return self.reply(200, {"ok": ok})
        if mode == "error500":
            return self.error_reply(500, "InternalServerError", "データベースが止まっています")
        if mode == "badjson":
            data = b"{this is not json"
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            return self.wfile.write(data)
        if mode in ("huge", "hugelen"):
            self.send_response(200)
            if mode == "hugelen":
                self.send_header("Content-Length", str(10 * 1024 * 1024))
            else:
                self.send_header("Connection", "close")
            self.end_headers()
            chunk = b"[" + b" " * 65534
            try:
                for _ in range(160):
                    self.wfile.write(chunk)
            except OSError:
                pass
            self.close_connection = True
            return
        if mode == "hang":
            time.sleep(30)
            self.close_connection = True
            return
        if mode == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        if route == "get" and self.command == "GET":
            for track in TRACKS:
                if (track["trackName"] == query.get("track_name")
                        and track["artistName"] == query.get("artist_name")
                        and ("duration" not in query
                             or abs(track["duration"] - float(query["duration"])) <= 2)):
                    return self.reply(200, track)
            return self.error_reply(404, "TrackNotFound", "Failed to find the track")
        if route == "search" and self.command == "GET":
            name = query.get("track_name") or query.get("q") or ""
            return self.reply(200, [t for t in TRACKS if name in t["trackName"]])
        if route == "request-challenge" and self.command == "POST":
            prefix = secrets.token_hex(16)
            life = 1 if mode == "shortexpiry" else 300
            with lock:
                challenges[prefix] = time.monotonic() + life
            return self.reply(200, {"prefix": prefix, "target": self.target.hex().upper()})
        if route == "publish" and self.command == "POST":
            token = self.headers.get("X-Publish-Token") or ""
            prefix, _, nonce = token.partition(":")
            with lock:
                expiry = challenges.get(prefix)
                good = (expiry is not None and time.monotonic() <= expiry and nonce.isdigit()
                        and meets(prefix, nonce, self.target))
                if good:
                    del challenges[prefix]  # single use
            if not good:
                return self.error_reply(400, "IncorrectPublishTokenError",
                                        "The provided publish token is incorrect")
            try:
                entry = json.loads(body)
            except ValueError:
                return self.error_reply(400, "BadRequest", "body is not JSON")
            with lock:
                published.append(entry)
            self.send_response(201)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.error_reply(404, "NotFound", "No such route")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", default="000000FF" + "0" * 56)
    arguments = parser.parse_args()
    Handler.target = bytes.fromhex(arguments.target)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT", server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
