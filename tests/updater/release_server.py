#!/usr/bin/env python3
"""A small release server for the updater tests: serves the files of one folder
over HTTPS (or plain HTTP without a certificate) on 127.0.0.1 and prints its port
(a chosen one with --port, else any free one).

  /<file>                 the file
  /truncated/<file>       announces the file's full length, sends half, hangs up
  /unsized/<file>         sends the file without announcing its length
  /redirect/<file>        redirects to <redirect base>/<file>
  /slow/<file>            the file in 64 KiB pieces, 150 ms apart, so progress can be watched
  /endless/<file>         the file over and over without announcing a length
  /overlong/<file>        announces 8 GiB, then sends the file over and over
  /trickle/<file>         announces the file's length, then sends a byte every 0.5 s
  /stalled/<file>         announces the file's length, then sends nothing
Stops by itself after --lifetime seconds.
"""
import argparse
import http.server
import os
import ssl
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--redirect-base", default="")
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--port", type=int, default=0, help="0 for any free port")
    options = parser.parse_args()
    root = os.path.realpath(options.root)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = self.path.split("?", 1)[0]
            mode = "whole"
            for prefix in ("truncated", "unsized", "redirect", "slow", "endless", "overlong",
                           "trickle", "stalled"):
                if path.startswith("/" + prefix + "/"):
                    mode = prefix
                    path = path[len(prefix) + 1:]
            if mode == "redirect":
                self.send_response(302)
                self.send_header("Location", options.redirect_base + path)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            file = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if not file.startswith(root + os.sep) or not os.path.isfile(file):
                self.send_error(404)
                return
            with open(file, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if mode in ("unsized", "endless"):
                self.close_connection = True
            elif mode == "overlong":
                self.send_header("Content-Length", str(8 << 30))
            else:
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                self.send_body(mode, data)
            except (BrokenPipeError, ConnectionResetError, OSError):
                pass  # the client gave up, as it should

        def send_body(self, mode, data):
            if mode in ("endless", "overlong"):
                while True:
                    self.wfile.write(data)
                    self.wfile.flush()
            elif mode == "trickle":
                for byte in data:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(0.5)
            elif mode == "stalled":
                time.sleep(options.lifetime)
            elif mode == "slow":
                for start in range(0, len(data), 65536):
                    self.wfile.write(data[start:start + 65536])
                    self.wfile.flush()
                    time.sleep(0.15)
            elif mode == "truncated":
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                self.close_connection = True
            else:
                self.wfile.write(data)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Timer(options.lifetime, lambda: os._exit(0)).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
