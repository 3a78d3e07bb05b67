#!/usr/bin/python3
"""The tests' own board host on 127.0.0.1: FTP or explicit-TLS FTPS
(pyftpdlib), or HTTP/HTTPS (http.server with PUT). It serves the files of
--root, deletes a served <ID>.QWK as a board moves its pointers once it has
sent a packet, and keeps every uploaded file in --root. The port it got is
written to --port-file once it listens. Faults on request: --cut-download N
and --cut-upload N close the connection after N bytes, --stall-download N
(HTTP) goes silent after N bytes, --html (HTTP) serves
an HTML page in place of every .QWK, --slow sends slowly."""
import argparse
import base64
import os
import socket
import ssl
import sys
import time


def parse():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["ftp", "ftps", "http", "https"], required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--port-file", required=True)
    p.add_argument("--user", default="kalle")
    p.add_argument("--password", default="salainen")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--cut-download", type=int)
    p.add_argument("--cut-upload", type=int)
    p.add_argument("--stall-download", type=int)
    p.add_argument("--html", action="store_true")
    p.add_argument("--slow", action="store_true")
    return p.parse_args()


def announce(args, port):
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, args.port_file)


def is_packet(path):
    return path.upper().endswith(".QWK")


HTML_PAGE = b"<html><head><title>Virhe</title></head><body>Palvelu on suljettu</body></html>\n"


def run_ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, DTPHandler, TLS_DTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    base_handler = TLS_FTPHandler if args.mode == "ftps" else FTPHandler
    base_dtp = TLS_DTPHandler if args.mode == "ftps" else DTPHandler

    class Dtp(base_dtp):
        def readable(self):
            # curl starts the data channel's TLS handshake before it sends
            # RETR or STOR; pyftpdlib would take that early read for a
            # dropped connection and close the channel.
            if getattr(self, "_ssl_accepting", False):
                return True
            return super().readable()

        def _cut(self):
            ch = self.cmd_channel
            self.close()
            ch.close()

        def send(self, data):
            if args.cut_download is not None:
                left = args.cut_download - self.tot_bytes_sent
                if left <= 0:
                    self._cut()
                    return 0
                n = super().send(data[:left])
                if self.tot_bytes_sent >= args.cut_download:
                    self._cut()
                return n
            if args.slow:
                time.sleep(0.05)
                return super().send(data[:4096])
            return super().send(data)

        def handle_read_event(self):
            super().handle_read_event()
            if args.cut_upload is not None and self.tot_bytes_received >= args.cut_upload:
                self._cut()

    class Handler(base_handler):
        use_sendfile = False

        def on_file_sent(self, file):
            if is_packet(file):
                os.remove(file)

        def on_incomplete_file_received(self, file):
            # What a host does with a cut upload: nothing is posted.
            try:
                os.remove(file)
            except OSError:
                pass

    Handler.dtp_handler = Dtp
    if args.mode == "ftps":
        Handler.certfile = args.cert
        Handler.keyfile = args.key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    auth = DummyAuthorizer()
    auth.add_user(args.user, args.password, args.root, perm="elradfmw")
    Handler.authorizer = auth
    Handler.passive_ports = None
    Handler.banner = "KUVELO test host"
    server = FTPServer(("127.0.0.1", 0), Handler)
    announce(args, server.socket.getsockname()[1])
    server.serve_forever(timeout=0.2, handle_exit=True)


def run_http(args):
    from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

    expected = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *a):
            pass

        def target(self):
            name = self.path.split("?")[0].lstrip("/")
            if "/" in name or name in ("", ".", ".."):
                name = os.path.basename(name)
            return os.path.join(args.root, name)

        def authorised(self):
            if self.headers.get("Authorization") == expected:
                return True
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="qwk"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return False

        def do_GET(self):
            if not self.authorised():
                return
            path = self.target()
            if not os.path.isfile(path):
                self.send_response(404)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(HTML_PAGE)))
                self.end_headers()
                self.wfile.write(HTML_PAGE)
                return
            if args.html and is_packet(path):
                body = HTML_PAGE
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/zip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if args.stall_download is not None:
                # Part of the body, then silence with the connection open.
                self.wfile.write(body[: args.stall_download])
                self.wfile.flush()
                time.sleep(60)
                return
            if args.cut_download is not None:
                self.wfile.write(body[: args.cut_download])
                self.wfile.flush()
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            self.wfile.write(body)
            self.wfile.flush()
            if is_packet(path):
                os.remove(path)

        def do_PUT(self):
            if not self.authorised():
                return
            length = int(self.headers.get("Content-Length", "0"))
            if args.cut_upload is not None:
                self.rfile.read(min(length, args.cut_upload))
                self.connection.shutdown(socket.SHUT_RDWR)
                self.close_connection = True
                return
            data = self.rfile.read(length)
            with open(self.target(), "wb") as f:
                f.write(data)
            self.send_response(201)
            self.send_header("Content-Length", "0")
            self.end_headers()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.mode == "https":
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    announce(args, server.server_address[1])
    server.serve_forever(poll_interval=0.2)


def main():
    args = parse()
    if args.mode in ("ftp", "ftps"):
        run_ftp(args)
    else:
        run_http(args)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
