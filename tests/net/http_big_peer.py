# An HTTP peer on loopback for the response size limit: GET /N answers N
# bytes of "b" with a Content-Length, GET /chunked/N the same in chunks of
# 64 KB without one. Prints its port, then serves until killed or its
# parent goes.
import http.server
import os
import socketserver
import threading
import time

CHUNK = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        chunked = parts[0] == "chunked"
        try:
            size = int(parts[-1])
        except ValueError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        left = size
        try:
            while left > 0:
                n = min(CHUNK, left)
                if chunked:
                    self.wfile.write(b"%x\r\n" % n + b"b" * n + b"\r\n")
                else:
                    self.wfile.write(b"b" * n)
                left -= n
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    parent = os.getppid()
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # A test that crashes cannot kill us: leave with it.
    while os.getppid() == parent:
        time.sleep(0.5)


main()
