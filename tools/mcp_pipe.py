"""The measuring scripts' end of a velmora-mcp server's standard input and output: one JSON-RPC
request a line out, its reply a line back."""

import json
import os
import select
import time


class ServerGone(EOFError):
    """The server closed its end of the pipe."""


class McpPipe:
    def __init__(self, proc):
        self.proc = proc
        self.next_id = 1
        self.buffer = b""

    def alive(self):
        return self.proc.poll() is None

    def read_line(self, deadline):
        """The next line the server writes, by the monotonic `deadline` (else TimeoutError)."""
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                raise TimeoutError
            chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
            if not chunk:
                raise ServerGone
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line

    def send(self, method, params=None, notify=False):
        """Writes one request (a notification: no id)."""
        message = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            message["params"] = params
        if not notify:
            message["id"] = self.next_id
            self.next_id += 1
        try:
            self.proc.stdin.write((json.dumps(message) + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, ConnectionResetError):
            raise ServerGone
