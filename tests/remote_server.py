#!/usr/bin/env python3
"""A small HTTP server for the remote-archive tests and benchmarks.

Serves the files under ROOT on 127.0.0.1 (a free port, written to PORTFILE once listening),
with Content-Length and Last-Modified, to HEAD and to GET (a Range of bytes=A-B gives 206 and
Content-Range). Every request is logged to LOGFILE as "METHOD HOST PATH RANGE".

FAULTS (a file, may be empty) injects faults per path, one per line, "PATH KIND [ARG...]";
the path "*" applies to every path:
  latency MS          answer after MS milliseconds (beyond a client's time-out: a slow server)
  status CODE         answer with CODE (404, 403, 410...)
  nohead CODE         answer HEAD with CODE (405, 501); GET is served
  fail N CODE [SECS]  the first N requests get CODE (with Retry-After: SECS when given)
  redirect TARGET     302 to TARGET (a path of this server)
  drop N              the first N requests get their connection closed without an answer

Usage: remote_server.py ROOT PORTFILE LOGFILE FAULTS
"""
import email.utils
import http.server
import os
import socket
import sys
import threading
import time

root, portfile, logfile, faultfile = sys.argv[1:5]

faults = {}
with open(faultfile) as f:
    for line in f:
        words = line.split()
        if words and not words[0].startswith("#"):
            faults.setdefault(words[0], []).append(words[1:])

counts = {}
lock = threading.Lock()


def count(path, kind):
    """How many requests for `path` met the fault `kind` before this one."""
    with lock:
        n = counts.get((path, kind), 0)
        counts[(path, kind)] = n + 1
        return n


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def reply(self, code, headers=(), body=b""):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and self.command != "HEAD":
            self.wfile.write(body)

    def answer(self, head):
        path = self.path.split("?", 1)[0]
        with lock:
            with open(logfile, "a") as log:
                log.write("%s %s %s %s\n" % (self.command, self.headers.get("Host", "-"), path,
                                             self.headers.get("Range", "-")))
        rules = faults.get("*", []) + faults.get(path, [])
        for rule in rules:
            kind, args = rule[0], rule[1:]
            if kind == "latency":
                time.sleep(int(args[0]) / 1000.0)
            elif kind == "status":
                return self.reply(int(args[0]))
            elif kind == "nohead" and head:
                return self.reply(int(args[0]))
            elif kind == "fail" and count(path, kind) < int(args[0]):
                extra = [("Retry-After", args[2])] if len(args) > 2 else []
                return self.reply(int(args[1]), extra)
            elif kind == "redirect":
                return self.reply(302, [("Location", args[0])])
            elif kind == "drop" and count(path, kind) < int(args[0]):
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
        file = os.path.join(root, path.lstrip("/"))
        if not os.path.isfile(file):
            return self.reply(404)
        st = os.stat(file)
        modified = email.utils.formatdate(st.st_mtime, usegmt=True)
        rng = self.headers.get("Range")
        if head or not rng or not rng.startswith("bytes="):
            self.send_response(200)
            self.send_header("Content-Length", str(st.st_size))
            self.send_header("Last-Modified", modified)
            self.end_headers()
            if not head:
                with open(file, "rb") as f:
                    self.wfile.write(f.read())
            return
        first, last = rng[6:].split("-")
        first, last = int(first), min(int(last), st.st_size - 1)
        with open(file, "rb") as f:
            f.seek(first)
            body = f.read(last - first + 1)
        self.reply(206, [("Content-Range", "bytes %d-%d/%d" % (first, last, st.st_size)),
                         ("Last-Modified", modified)], body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128

    def handle_error(self, request, client_address):
        pass  # a client that timed out and left is no error of the server


server = Server(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
