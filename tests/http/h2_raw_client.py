#!/usr/bin/python3
"""An HTTP/2 client that does what browsers do rarely and attackers often, for the session tests.

usage: h2_raw_client.py PORT CA_FILE MODE [PATH]
  reset   start a long wait, reset its stream, then prove the connection still answers
  unread  send bodies the server does not read, then an upload it counts, on one connection
  shut    ask for a large reply (PATH, /big by default) and never open the window again, then
          ask for another reply
  rapid   open and reset streams, first a few, then as fast as possible until the server ends
          the connection
  idle    make one request, then send nothing and wait for the server's GOAWAY
  pings   upload 32 MiB, answering the server's PINGs only when the window is spent (as a sender
          behind a long queue does), then ask for a reply; tells whether the window grew
  silent  the same, never answering a PING; tells how many came
  late    grow the window as pings does, then upload 24 MiB to a handler that waits before it
          reads; tells whether the window grew
  drain   start a long wait, then read until the server ends the connection (the test stops
          the server meanwhile); tells the GOAWAY and whether TLS ended with close_notify
Prints one result line.
"""
import socket
import ssl
import sys

import h2.config
import h2.connection
import h2.events


class SilentConnection(h2.connection.H2Connection):
    """Takes the peer's PINGs without answering them."""

    def _receive_ping_frame(self, frame):
        _, events = super()._receive_ping_frame(frame)
        return [], events


class Client:
    def __init__(self, port, ca_file, connection=h2.connection.H2Connection):
        context = ssl.create_default_context(cafile=ca_file)
        context.set_alpn_protocols(["h2"])
        raw = socket.create_connection(("127.0.0.1", port), timeout=60)
        # A close without close_notify raises instead of reading as an ordinary end.
        self.sock = context.wrap_socket(raw, server_hostname="127.0.0.1", suppress_ragged_eofs=False)
        assert self.sock.selected_alpn_protocol() == "h2"
        self.conn = connection(h2.config.H2Configuration(client_side=True))
        self.conn.initiate_connection()
        self.flush()
        self.bodies = {}
        self.ended = set()
        self.reset = set()
        self.terminated = None
        self.last_stream = None
        self.acknowledge = True  # hand received DATA back to the server's window
        self.unacknowledged = 0
        self.pings = 0
        self.largest_window = 0  # the most a stream could send at once

    def flush(self):
        data = self.conn.data_to_send()
        if data:
            self.sock.sendall(data)

    def pump(self):
        data = self.sock.recv(65536)
        if not data:
            raise ConnectionError("closed")
        for event in self.conn.receive_data(data):
            if isinstance(event, h2.events.DataReceived):
                self.bodies[event.stream_id] = self.bodies.get(event.stream_id, b"") + event.data
                if self.acknowledge:
                    self.conn.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
                else:
                    self.unacknowledged += event.flow_controlled_length
            elif isinstance(event, h2.events.PingReceived):
                self.pings += 1
            elif isinstance(event, h2.events.StreamEnded):
                self.ended.add(event.stream_id)
            elif isinstance(event, h2.events.StreamReset):
                self.reset.add(event.stream_id)
            elif isinstance(event, h2.events.ConnectionTerminated):
                self.terminated = event.error_code
                self.last_stream = event.last_stream_id
        self.flush()

    def request(self, method, path, end_stream=True):
        sid = self.conn.get_next_available_stream_id()
        headers = [(":method", method), (":path", path), (":scheme", "https"), (":authority", "127.0.0.1")]
        self.conn.send_headers(sid, headers, end_stream=end_stream)
        self.flush()
        return sid

    def send_body(self, sid, size):
        chunk = b"x" * 16384
        left = size
        while left > 0 and sid not in self.reset and sid not in self.ended:
            open_window = self.conn.local_flow_control_window(sid)
            self.largest_window = max(self.largest_window, open_window)
            window = min(open_window, self.conn.max_outbound_frame_size, left)
            if window <= 0:
                self.pump()
                continue
            self.conn.send_data(sid, chunk[:window])
            left -= window
            self.flush()
        if sid not in self.reset and sid not in self.ended:
            self.conn.end_stream(sid)
            self.flush()

    def response(self, sid):
        while sid not in self.ended and sid not in self.reset:
            self.pump()
        return self.bodies.get(sid, b"").decode()


def main():
    port, ca_file, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    path = sys.argv[4] if len(sys.argv) > 4 else "/big"
    client = Client(port, ca_file, SilentConnection if mode == "silent" else h2.connection.H2Connection)
    if mode == "reset":
        waiting = client.request("GET", "/wait")
        # Answered after the wait's handler has started: both run in order on one strand.
        client.response(client.request("GET", "/echo"))
        client.conn.reset_stream(waiting)
        client.flush()
        print(client.response(client.request("GET", "/echo")))
    elif mode == "unread":
        for _ in range(6):
            sid = client.request("POST", "/echo", end_stream=False)
            client.send_body(sid, 2 << 20)
            client.response(sid)
        sid = client.request("POST", "/upload", end_stream=False)
        client.send_body(sid, 8 << 20)
        print(client.response(sid))
    elif mode == "shut":
        client.acknowledge = False
        stuck = client.request("GET", path)
        client.response(stuck)
        # The server has given up on the stream; the connection's window opens again.
        client.conn.increment_flow_control_window(client.unacknowledged)
        client.acknowledge = True
        client.flush()
        state = "reset" if stuck in client.reset else "ended"
        print(state, client.response(client.request("GET", "/echo")))
    elif mode == "rapid":
        # A few hundred resets are within the allowance: the connection still answers.
        for _ in range(500):
            client.conn.reset_stream(client.request("GET", "/wait"))
        print(client.response(client.request("GET", "/echo")), end="; ")
        try:
            for _ in range(5000):
                client.conn.reset_stream(client.request("GET", "/wait"))
        except OSError:
            pass  # the server has closed the connection under us
        try:
            while client.terminated is None:
                client.pump()
        except TimeoutError:
            print("alive")
            return
        except (ConnectionError, OSError):
            pass
        print("ended")
    elif mode in ("pings", "silent"):
        sid = client.request("POST", "/upload", end_stream=False)
        client.send_body(sid, 32 << 20)
        uploaded = client.response(sid)
        grew = "grew" if client.largest_window > 8 << 20 else "fixed"
        pings = f" pings {client.pings}" if mode == "silent" else ""
        print(uploaded, grew + pings, client.response(client.request("GET", "/echo")))
    elif mode == "late":
        sid = client.request("POST", "/upload", end_stream=False)
        client.send_body(sid, 32 << 20)
        client.response(sid)
        sid = client.request("POST", "/upload-late", end_stream=False)
        client.send_body(sid, 24 << 20)
        grew = "grew" if client.largest_window > 8 << 20 else "fixed"
        print(client.response(sid), grew)
    elif mode == "idle":
        client.response(client.request("GET", "/echo"))
        while client.terminated is None:
            client.pump()
        print("goaway", client.terminated)
    elif mode == "drain":
        waiting = client.request("GET", "/wait")
        while client.terminated is None:
            client.pump()
        print("goaway", client.terminated, "last", client.last_stream, "of", waiting, end="; ", flush=True)
        try:
            while True:
                client.pump()
        except ConnectionError:
            print("close_notify")
        except ssl.SSLError:
            print("no close_notify")

main()
