#!/usr/bin/env python3
"""A release server on loopback for the end-to-end release check test.

127.0.0.1:443 answers with a certificate from the test authority; 127.0.0.2:443 with a
certificate nobody trusts. The query value "product" picks the behaviour. Every reply first
checks that the request carries the checker's headers and version.
"""
import http.server
import os
import socketserver
import ssl
import sys
import threading
from urllib.parse import parse_qs, urlparse

GOOD = b'{"schema":1,"latest":"0.5.6","outdated":true,"url":"https://127.0.0.1/download","notes":"Fixes"}'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.reply(302, headers=[("Location", location)])

    def do_GET(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)

        if url.path.startswith("/hop/"):
            hop, last = (int(part) for part in url.path.split("/")[2:4])
            if hop < last:
                self.redirect(f"/hop/{hop + 1}/{last}")
            else:
                self.reply(200, GOOD, [("Content-Type", "application/json")])
            return

        if (url.path != "/api/latest"
                or self.headers.get("User-Agent") != "Glowstack-UpdateChecker"
                or self.headers.get("Accept") != "application/json"
                or query.get("v") != ["0.5.5"]):
            self.reply(400, b"unexpected request")
            return

        product = query.get("product", [""])[0]
        if product == "good":
            self.reply(200, GOOD, [("Content-Type", "application/json")])
        elif product == "three-redirects":
            self.redirect("/hop/1/3")   # /api/latest, hops 1 and 2 redirect: 3 in all
        elif product == "four-redirects":
            self.redirect("/hop/1/4")
        elif product == "not-found":
            self.reply(404, b"no such product")
        elif product == "cut-off":
            self.send_response(200)
            self.send_header("Content-Length", str(len(GOOD) + 100))
            self.end_headers()
            self.wfile.write(GOOD)
            self.wfile.flush()
            self.close_connection = True
        elif product == "no-length":
            self.protocol_version = "HTTP/1.0"
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(GOOD)
            self.wfile.flush()
            self.connection.unwrap()  # the TLS close that marks the end of the body
            self.close_connection = True
        else:
            self.reply(400, b"unknown product")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def shutdown_request(self, request):
        try:
            super().shutdown_request(request)
        except (OSError, ValueError):
            pass

    def handle_error(self, request, client_address):
        pass  # refused handshakes are expected on the untrusted address


def serve(address, certificate, key):
    server = Server((address, 443), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def main():
    work = sys.argv[1]
    try:
        servers = [serve("127.0.0.1", f"{work}/server.pem", f"{work}/server.key"),
                   serve("127.0.0.2", f"{work}/rogue.pem", f"{work}/rogue.key")]
    except PermissionError:
        sys.exit(77)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    open(os.path.join(work, "ready"), "w").close()
    threading.Event().wait()


if __name__ == "__main__":
    main()
