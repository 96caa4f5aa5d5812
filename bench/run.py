#!/usr/bin/env python3
"""The whole-program benchmark: Ravo as it ships beside nginx and the machine's physical limits.

Started by bench/run.sh inside a network namespace of its own (loopback, a second loopback address
that stands for the phone, and one veth pair that stands for the LAN). Every path is measured
round by round, the two servers alternating inside each round, and one table is printed with
medians, spreads (min-max), the ratio to nginx, server CPU seconds per GiB and peak resident
memory.
"""
import argparse
import base64
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

KEY = "benchkey2345"
RAVO_PORT = 28801  # HTTPS on the next port, as the program does
NGINX_PORT, NGINX_TLS_PORT, NGINX_DONE_PORT = 28901, 28902, 28903
RAW_SINK_PORT, HTTP_SINK_PORT, TLS_SINK_PORT = 28951, 28952, 28953
PHONE = "10.213.7.2"  # a second address on lo: the server sees a phone, not the PC
LAN = ("lan0", "10.213.9.1/24", "lan1", "10.213.9.2/24")
BOUNDARY = "------------------------benchboundary0123"
LINK_MIB = 512  # uploads over the emulated Wi-Fi link
LINK_DELAY_MS = 10  # each way: 20 ms of added round trip
TUS_CHUNK_MIB = 16  # the page's chunk size for resumable uploads
MIB = 1 << 20
GIB = 1 << 30
TICKS = os.sysconf("SC_CLK_TCK")


def sh(*args, check=True, **kw):
    return subprocess.run(list(args), check=check, text=True, **kw)


def out(*args, **kw):
    return sh(*args, capture_output=True, **kw).stdout


class Server:
    """A server process (and its worker children): CPU time, resident memory, its peak."""

    def __init__(self, name, popen):
        self.name, self.popen = name, popen

    def pids(self):
        pids = [self.popen.pid]
        try:
            children = Path(f"/proc/{self.popen.pid}/task/{self.popen.pid}/children").read_text()
            pids += [int(p) for p in children.split()]
        except OSError:
            pass
        return pids

    def cpu_seconds(self):
        total = 0
        for pid in self.pids():
            fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        return total / TICKS

    def status_kib(self, key):
        total = 0
        for pid in self.pids():
            for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                if line.startswith(key + ":"):
                    total += int(line.split()[1])
        return total

    def reset_peak(self):
        for pid in self.pids():
            Path(f"/proc/{pid}/clear_refs").write_text("5")

    def stop(self):
        if self.popen.poll() is None:
            self.popen.send_signal(signal.SIGTERM if self.name == "nginx" else signal.SIGKILL)
            self.popen.wait(10)


class Bench:
    def __init__(self, args):
        self.args = args
        self.quick = args.quick
        self.rounds = 1 if self.quick else args.rounds
        self.size_mib = 256 if self.quick else 2048
        self.bin = Path(args.build).resolve()
        self.work = Path(tempfile.mkdtemp(prefix="ravo-bench-", dir="/var/tmp"))
        self.save = self.work / "save"
        self.results = {}  # row -> {"ravo": [...], "nginx": [...], ...}
        self.servers = []
        self.helpers = []
        self.namespaces = []

    # ---- set-up ---------------------------------------------------------------------------

    def network(self):
        sh("ip", "link", "set", "lo", "up")
        sh("ip", "addr", "add", PHONE + "/24", "dev", "lo")  # the waiters use 64 of these
        a, a_ip, b, b_ip = LAN
        sh("ip", "link", "add", a, "type", "veth", "peer", "name", b)
        for dev, ip in ((a, a_ip), (b, b_ip)):
            sh("ip", "addr", "add", ip, "dev", dev)
            sh("ip", "link", "set", dev, "up")
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    def files(self):
        self.save.mkdir()
        block = os.urandom(64 * MIB)
        self.big = self.work / "big.bin"
        with open(self.big, "wb") as f:
            for _ in range(self.size_mib // 64):
                f.write(block)
        self.body = self.work / "body.multipart"
        self.multipart(self.body, block, self.size_mib)
        self.link_body = self.body
        if self.size_mib > LINK_MIB:
            self.link_body = self.work / "link.multipart"
            self.multipart(self.link_body, block, LINK_MIB)

    @staticmethod
    def multipart(path, block, mib):
        head = (f"--{BOUNDARY}\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big.bin\""
                "\r\nContent-Type: application/octet-stream\r\n\r\n").encode()
        with open(path, "wb") as f:
            f.write(head)
            for _ in range(mib // 64):
                f.write(block)
            f.write(f"\r\n--{BOUNDARY}--\r\n".encode())

    def ravo_env(self, appdata):
        env = dict(os.environ)
        env.update(APPDATA=str(appdata), HOME=str(self.work / "home"),
                   XDG_CONFIG_HOME=str(self.work / "home/c"), XDG_DATA_HOME=str(self.work / "home/d"))
        return env

    def start_ravo(self, netns=None, appdata="appdata"):
        """The program as it ships. `appdata` names the data folder: the main one keeps the
        history the transfers and small requests build; others start empty."""
        data = self.work / appdata / "Ravo"
        data.mkdir(parents=True, exist_ok=True)
        (self.work / "home").mkdir(exist_ok=True)
        self.save.mkdir(exist_ok=True)
        config = data / "config.json"
        if not config.exists():
            config.write_text(json.dumps({"token": KEY, "port": RAVO_PORT, "saveDir": str(self.save)}))
        command = [str(self.bin / "src/app/ravo"), "--tray"]
        if netns:
            command = ["ip", "netns", "exec", netns] + command
        log = open(self.work / "ravo.out", "a")
        ravo = Server("ravo", subprocess.Popen(command, env=self.ravo_env(self.work / appdata), stdout=log, stderr=log))
        self.wait_http(f"http://127.0.0.1:{RAVO_PORT}/api/ping", netns)
        self.wait_http(f"https://127.0.0.1:{RAVO_PORT + 1}/api/ping", netns)
        return ravo

    def wait_http(self, url, netns=None):
        prefix = ["ip", "netns", "exec", netns] if netns else []
        for _ in range(200):
            if sh(*prefix, "curl", "-sk", "-o", "/dev/null", url, check=False).returncode == 0:
                return
            time.sleep(0.05)
        raise SystemExit(f"no answer from {url}")

    def leaf_for_nginx(self):
        """A P-256 leaf signed by the program's own authority, chained as the program chains it."""
        data = self.work / "appdata/Ravo"
        key, csr, leaf = self.work / "leaf-key.pem", self.work / "leaf.csr", self.work / "leaf.pem"
        ext = self.work / "leaf.ext"
        ext.write_text("subjectAltName=IP:127.0.0.1,IP:10.213.8.1\n")
        sh("openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
           "-keyout", str(key), "-out", str(csr), "-subj", "/CN=127.0.0.1", capture_output=True)
        sh("openssl", "x509", "-req", "-in", str(csr), "-CA", str(data / "ca.pem"), "-CAkey",
           str(data / "ca-key.pem"), "-CAcreateserial", "-days", "7", "-sha256", "-extfile", str(ext),
           "-out", str(leaf), capture_output=True)
        chain = self.work / "chain.pem"
        chain.write_text(leaf.read_text() + (data / "ca.pem").read_text())
        return chain, key

    def start_nginx(self, workers, ping_body, state_body, netns=None):
        chain, key = self.leaf_for_nginx()
        www = self.work / "www"
        www.mkdir(exist_ok=True)
        (www / "state.json").write_bytes(state_body)
        body_dir = self.save / "nginx-body"
        body_dir.mkdir(exist_ok=True)
        tmp = self.work / "nginx-tmp"
        tmp.mkdir(exist_ok=True)
        conf = self.work / "nginx.conf"
        ping = ping_body.decode().replace("'", "\\'")
        conf.write_text(f"""
user root;
worker_processes {workers};
worker_rlimit_nofile 40000;
daemon off;
pid {self.work}/nginx.pid;
error_log {self.work}/nginx-error.log;
events {{ worker_connections 20000; }}
http {{
  access_log off;
  sendfile on;
  keepalive_requests 100000000;
  ssl_session_cache off;
  ssl_session_tickets off;
  client_max_body_size 0;
  client_body_temp_path {body_dir};
  proxy_temp_path {tmp};
  fastcgi_temp_path {tmp};
  uwsgi_temp_path {tmp};
  scgi_temp_path {tmp};
  upstream done {{ server 127.0.0.1:{NGINX_DONE_PORT}; keepalive 16; }}
  server {{
    listen {NGINX_PORT};
    listen {NGINX_TLS_PORT} ssl http2;
    ssl_certificate {chain};
    ssl_certificate_key {key};
    ssl_protocols TLSv1.2 TLSv1.3;
    location = /api/ping {{ default_type application/json; return 200 '{ping}'; }}
    location = /api/state {{ default_type application/json; alias {www}/state.json; }}
    # The whole body goes to a file first; the upstream only hears that it arrived.
    location = /api/upload {{
      client_body_in_file_only on;
      proxy_pass http://done/done;
      proxy_pass_request_body off;
      proxy_set_header Content-Length "";
      proxy_http_version 1.1;
      proxy_set_header Connection "";
    }}
    location ~ ^/f/[^/]+/(.*)$ {{ alias {self.save}/Gelenler/$1; }}
  }}
  server {{ listen 127.0.0.1:{NGINX_DONE_PORT}; location /done {{ return 200 '{{"ids":["x"]}}'; }} }}
}}
""")
        command = ["nginx", "-c", str(conf), "-p", str(self.work)]
        if netns:
            command = ["ip", "netns", "exec", netns] + command
        nginx = Server("nginx", subprocess.Popen(command))
        self.wait_http(f"http://127.0.0.1:{NGINX_PORT}/api/ping", netns)
        return nginx

    # ---- recording ------------------------------------------------------------------------

    def record(self, row, who, **values):
        self.results.setdefault(row, {}).setdefault(who, []).append(values)
        print(f"{row} [{who}]: {values}", file=sys.stderr, flush=True)

    def timed(self, server, action):
        """Runs action(); the wall time, the server's CPU seconds and its peak RSS meanwhile."""
        # What the runs before left in the page cache goes to the disk first: the flushes of the
        # run measured next would otherwise wait for its write-out too.
        os.sync()
        server.reset_peak()
        before_rss = server.status_kib("VmRSS")
        cpu = server.cpu_seconds()
        start = time.monotonic()
        action()
        seconds = time.monotonic() - start
        return dict(seconds=seconds, cpu=server.cpu_seconds() - cpu,
                    peak=server.status_kib("VmHWM"), growth=server.status_kib("VmHWM") - before_rss)

    # ---- physical limits ------------------------------------------------------------------

    def limits(self):
        size = self.size_mib * MIB
        for _ in range(self.rounds):
            for sync in (False, True):
                target = self.save / "dd.bin"
                start = time.monotonic()
                sh("dd", "if=/dev/zero", f"of={target}", "bs=1M", f"count={self.size_mib}",
                   *(["conv=fdatasync"] if sync else []), capture_output=True)
                seconds = time.monotonic() - start
                target.unlink()
                self.record("dd, fdatasync" if sync else "dd, page cache", "limit",
                            rate=size / seconds / MIB)
        sink = str(self.bin / "bench/load/bench_sink")
        key, certificate = self.work / "sink-key.pem", self.work / "sink.pem"
        sh("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
           "-keyout", str(key), "-out", str(certificate), "-subj", "/CN=127.0.0.1", "-days", "2",
           capture_output=True)
        self.helpers += [subprocess.Popen([sink, "raw", str(RAW_SINK_PORT)]),
                         subprocess.Popen([sink, "http", str(HTTP_SINK_PORT)]),
                         subprocess.Popen([sink, "tls", str(TLS_SINK_PORT), str(certificate), str(key)])]
        time.sleep(0.2)
        # The client's own ceiling per upload path: curl as the uploads run it, into a receiver
        # that only decrypts and drops the body, with curl's CPU seconds per GiB. An upload row
        # near its ceiling is client-bound.
        ceilings = (("http/1.1", f"http://127.0.0.1:{HTTP_SINK_PORT}/"),
                    ("https/1.1", f"https://127.0.0.1:{TLS_SINK_PORT}/"),
                    ("http/2", f"https://127.0.0.1:{TLS_SINK_PORT}/"))
        # h2load as the second HTTP/2 client: it puts a DATA frame's head and payload in one TLS
        # record, as browsers do, where curl writes two.
        h2load_sink = f"https://127.0.0.1:{TLS_SINK_PORT}/"
        for _ in range(self.rounds):
            start = time.monotonic()
            sh("bash", "-c", f'cat "$0" > /dev/tcp/127.0.0.1/{RAW_SINK_PORT}', str(self.big))
            self.record("raw loopback TCP sink", "limit", rate=size / (time.monotonic() - start) / MIB)
            uploads = [(f"curl into a discarding receiver, {proto}",
                        lambda proto=proto, url=url: self.curl(
                            "200", "--http2" if proto == "http/2" else "--http1.1",
                            "-T", str(self.body), "-X", "POST", url))
                       for proto, url in ceilings]
            uploads.append(("h2load into a discarding receiver, http/2",
                            lambda: self.h2load_upload(h2load_sink)))
            for row, upload in uploads:
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                start = time.monotonic()
                upload()
                seconds = time.monotonic() - start
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                client_cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
                self.record(row, "limit", rate=self.body.stat().st_size / seconds / MIB,
                            cpu_per_gib=client_cpu * GIB / self.body.stat().st_size)
        speed = sh("openssl", "speed", "-seconds", "2", "-bytes", "16384", "-evp", "sha256",
                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
        rate_k = float(speed.strip().splitlines()[-1].split()[-1].rstrip("k"))
        self.record("SHA-256, one core (openssl speed)", "limit", rate=rate_k * 1000 / MIB,
                    cpu_per_gib=GIB / (rate_k * 1000))

    # ---- transfers ------------------------------------------------------------------------

    def curl(self, status, *args, netns=None):
        prefix = ["ip", "netns", "exec", netns] if netns else []
        got = out(*prefix, "curl", "-sS", "-k", "-o", "/dev/null", "-w", "%{http_code}", *args)
        if got != status:
            raise SystemExit(f"status {got} (wanted {status}) for curl {' '.join(args)}")

    def h2load_upload(self, url):
        """The multipart body in one HTTP/2 request by h2load."""
        text = out("h2load", "-n1", "-c1", "-m1", "-d", str(self.body), "-H",
                   f"content-type: multipart/form-data; boundary={BOUNDARY}", url)
        if not re.search(r"status codes: 1 2xx", text):
            raise SystemExit(f"h2load upload to {url} failed:\n{text}")

    def upload_args(self, proto, host, port, tls_port, body=None):
        url = {"http/1.1": f"http://{host}:{port}", "https/1.1": f"https://{host}:{tls_port}",
               "http/2": f"https://{host}:{tls_port}"}[proto]
        version = "--http2" if proto == "http/2" else "--http1.1"
        return [version, "-T", str(body or self.body), "-X", "POST", "-H",
                f"Content-Type: multipart/form-data; boundary={BOUNDARY}",
                f"{url}/api/upload?to=pc&k={KEY}"]

    def clear_uploads(self, keep):
        for folder in (self.save / "Gelenler", self.save / "nginx-body"):
            for f in folder.iterdir() if folder.exists() else ():
                if f.name != keep and f.is_file():
                    f.unlink()

    def transfers(self, ravo, nginx, file_id, uploads=True):
        size = self.size_mib * MIB
        first = size // 2
        rng = f"bytes={first}-{first + min(100, self.size_mib // 2) * MIB - 1}"
        servers = [("ravo", ravo, RAVO_PORT, RAVO_PORT + 1), ("nginx", nginx, NGINX_PORT, NGINX_TLS_PORT)]
        for round_no in range(self.rounds):
            order = servers if round_no % 2 == 0 else servers[::-1]
            for proto in ("http/1.1", "https/1.1", "http/2", "http/2 (h2load)") if uploads else ():
                for who, server, port, tls_port in order:
                    if proto == "http/2 (h2load)":
                        url = f"https://127.0.0.1:{tls_port}/api/upload?to=pc&k={KEY}"
                        m = self.timed(server, lambda: self.h2load_upload(url))
                    else:
                        args = self.upload_args(proto, "127.0.0.1", port, tls_port)
                        m = self.timed(server, lambda: self.curl("200", *args))
                    self.record(f"upload {self.size_mib} MiB, {proto}", who, **m, bytes=size)
                    if who == "ravo" and round_no == 0:
                        self.check_stored()
                    self.clear_uploads(keep="big.bin")
            # Both servers serve the file from the page cache: Ravo drops the pages of what it
            # receives once they are on the disk, the file included.
            sh("cat", str(self.save / "Gelenler/big.bin"), stdout=subprocess.DEVNULL)
            for proto in ("http/1.1", "https/1.1", "http/2"):
                version = "--http2" if proto == "http/2" else "--http1.1"
                for who, server, port, tls_port in order:
                    scheme = f"http://127.0.0.1:{port}" if proto == "http/1.1" else f"https://127.0.0.1:{tls_port}"
                    url = f"{scheme}/f/{file_id}/big.bin?k={KEY}"
                    m = self.timed(server, lambda: self.curl("200", version, url))
                    self.record(f"download {self.size_mib} MiB, {proto}", who, **m, bytes=size)
                    m = self.timed(server, lambda: self.curl("206", version, "-H", f"Range: {rng}", url))
                    self.record(f"range 100 MiB, {proto}", who, **m, bytes=100 * MIB)

    # ---- resumable uploads -----------------------------------------------------------------

    def tus_chunks(self):
        """The file cut into the page's chunks, each with the "Upload-Checksum" the page sends in a
        secure context; made once, before anything is timed."""
        folder = self.work / "tus-chunks"
        folder.mkdir(exist_ok=True)
        chunks = []
        with open(self.big, "rb") as f:
            while data := f.read(TUS_CHUNK_MIB * MIB):
                path = folder / f"{len(chunks):04d}"
                path.write_bytes(data)
                chunks.append((path, base64.b64encode(hashlib.sha256(data).digest()).decode()))
        return chunks

    def tus_upload(self, chunks):
        """One resumable upload over HTTPS with HTTP/2 as the page makes it: a POST, then one
        PATCH per chunk on the same connection, each sent when the previous one was confirmed."""
        base = f"https://127.0.0.1:{RAVO_PORT + 1}"
        b64 = lambda text: base64.b64encode(text.encode()).decode()
        fields = ["Tus-Resumable: 1.0.0", f"X-Ravo-Key: {KEY}"]
        metadata = f"filename {b64('big.bin')},filetype {b64('application/octet-stream')},to {b64('pc')}"
        head = out("curl", "-sS", "-k", "--http2", "-X", "POST", *sum((["-H", f] for f in fields), []),
                   "-H", f"Upload-Length: {self.size_mib * MIB}", "-H", f"Upload-Metadata: {metadata}",
                   "-D", "-", "-o", "/dev/null", f"{base}/api/tus/")
        location = re.search(r"(?im)^location:\s*(\S+)", head).group(1)
        config = self.work / "tus.curl"
        lines = []
        for i, (path, checksum) in enumerate(chunks):
            if i:
                lines.append("next")
            lines += ["http2", "insecure", "silent", "show-error", 'request = "PATCH"',
                      f'url = "{base}{location}"', f'upload-file = "{path}"', 'output = "/dev/null"',
                      'write-out = "%{http_code}\\n"',
                      *(f'header = "{f}"' for f in fields + [
                          "Content-Type: application/offset+octet-stream",
                          f"Upload-Offset: {i * TUS_CHUNK_MIB * MIB}",
                          f"Upload-Checksum: sha256 {checksum}"])]
        config.write_text("\n".join(lines) + "\n")
        codes = out("curl", "-K", str(config)).split()
        if codes != ["204"] * len(chunks):
            raise SystemExit(f"tus PATCH statuses: {codes}")

    def tus(self, ravo):
        """The resumable upload against the multipart upload on the same path (HTTPS, HTTP/2),
        alternating round by round."""
        chunks = self.tus_chunks()
        size = self.size_mib * MIB
        row = f"tus upload {self.size_mib} MiB in {TUS_CHUNK_MIB} MiB chunks with sha256, http/2"
        runs = [("ravo", lambda: self.tus_upload(chunks)),
                ("multipart", lambda: self.curl("200", *self.upload_args("http/2", "127.0.0.1", RAVO_PORT, RAVO_PORT + 1)))]
        for round_no in range(self.rounds):
            for who, action in runs if round_no % 2 == 0 else runs[::-1]:
                self.record(row, who, **self.timed(ravo, action), bytes=size)
                if round_no == 0:
                    self.check_stored()
                self.clear_uploads(keep="big.bin")

    def check_stored(self):
        stored = self.save / "Gelenler/big (2).bin"
        if not stored.exists() or sh("cmp", "-s", str(self.big), str(stored), check=False).returncode:
            raise SystemExit("the stored upload differs from the file sent")

    # ---- small requests -------------------------------------------------------------------

    def wrk(self, url):
        text = out("wrk", "-t4", "-c64", f"-d{self.args.seconds}s", "--latency", url)
        rate = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
        p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", text)
        scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
        if re.search(r"Non-2xx", text):
            raise SystemExit(f"wrk saw failures on {url}:\n{text}")
        return rate, float(p99.group(1)) * scale

    def h2load(self, url):
        log = self.work / "h2load.log"
        text = out("h2load", "-c64", "-m10", "-t4", "-D", str(self.args.seconds), "--log-file",
                   str(log), url)
        rate = float(re.search(r"finished in [\d.]+s, ([\d.]+) req/s", text).group(1))
        done = re.search(r"requests: \d+ total, \d+ started, (\d+) done, (\d+) succeeded", text)
        if done.group(1) != done.group(2):
            raise SystemExit(f"h2load saw failures on {url}:\n{text}")
        durations = sorted(int(line.split()[2]) for line in log.read_text().splitlines())
        log.unlink()
        return rate, durations[int(len(durations) * 0.99)] / 1000

    def small_requests(self, ravo, nginx):
        servers = [("ravo", ravo, RAVO_PORT, RAVO_PORT + 1), ("nginx", nginx, NGINX_PORT, NGINX_TLS_PORT)]
        for round_no in range(self.rounds):
            order = servers if round_no % 2 == 0 else servers[::-1]
            for path in ("/api/ping", f"/api/state?k={KEY}"):
                name = "/api/state (300 items)" if "state" in path else path
                for tool in ("wrk", "h2load"):
                    for who, server, port, tls_port in order:
                        if tool == "wrk":
                            work = lambda: self.wrk(f"http://127.0.0.1:{port}{path}")
                        else:
                            work = lambda: self.h2load(f"https://127.0.0.1:{tls_port}{path}")
                        got = {}
                        m = self.timed(server, lambda: got.update(zip(("rate", "p99"), work())))
                        proto = "http/1.1, wrk 4x64" if tool == "wrk" else "http/2, h2load 64x10"
                        self.record(f"{name}, {proto}", who, **got, peak=m["peak"], cpu=m["cpu"])

    def fill_history(self, to=300):
        state = json.loads(self.get(f"/api/state?k={KEY}"))
        for i in range(to - len(state["items"])):
            self.curl("200", "-X", "POST", "-H", "Content-Type: application/json", "--data",
                      json.dumps({"text": f"bench item {i} " + "x" * 40, "to": "phone"}),
                      f"http://127.0.0.1:{RAVO_PORT}/api/text?k={KEY}")

    def get(self, path):
        return out("curl", "-sS", f"http://127.0.0.1:{RAVO_PORT}{path}").encode()

    # ---- handshakes -----------------------------------------------------------------------

    def handshakes(self, ravo, nginx):
        servers = [("ravo", ravo, RAVO_PORT + 1), ("nginx", nginx, NGINX_TLS_PORT)]
        tool = str(self.bin / "bench/load/bench_handshakes")
        for round_no in range(self.rounds):
            for who, server, port in servers if round_no % 2 == 0 else servers[::-1]:
                got = {}
                m = self.timed(server, lambda: got.update(
                    rate=float(out(tool, str(port), str(self.args.seconds), "32", "4"))))
                self.record("new TLS handshakes (32 clients)", who, **got, cpu=m["cpu"], peak=m["peak"])

    # ---- waiters --------------------------------------------------------------------------

    def waiters(self):
        counts = (1000,) if self.quick else (1000, 5000, 10000)
        tool = str(self.bin / "bench/load/bench_waiters")
        for count in counts:
            for source, address in (("phone", PHONE), ("loopback", "127.0.0.1")):
                for proto, label in (("h1", "http/1.1"), ("tls", "https/1.1"), ("h2", "http/2 x100")):
                    for _ in range(self.rounds):
                        ravo = self.start_ravo(appdata="appdata-empty")
                        time.sleep(0.5)
                        port = RAVO_PORT if proto == "h1" else RAVO_PORT + 1
                        run = sh(tool, proto, str(port), KEY, str(ravo.popen.pid), str(count), address,
                                 capture_output=True, check=False)
                        ravo.stop()
                        got = json.loads(run.stdout.strip().splitlines()[-1]) if run.stdout.strip() else {}
                        if got.get("answered") != count:
                            print(f"waiters {count} {source} {label}: {got} {run.stderr}", file=sys.stderr)
                        self.record(f"{count} waiters from {source}, {label}", "ravo",
                                    last_ms=got.get("lastMs", float("nan")),
                                    per_waiter_kib=(got.get("waitingKiB", 0) - got.get("idleKiB", 0)) / count,
                                    answered=got.get("answered", 0))

    def bursts(self):
        """Rounds of 1,000 waiters on one process: what stays resident after each."""
        tool = str(self.bin / "bench/load/bench_waiters")
        for proto, label in (("h1", "http/1.1 from phone"), ("h2", "http/2 x100")):
            ravo = self.start_ravo(appdata="appdata-empty")
            self.servers.append(ravo)
            time.sleep(0.5)
            port = RAVO_PORT if proto == "h1" else RAVO_PORT + 1
            rss = []
            for _ in range(3 if self.quick else 10):
                sh(tool, proto, str(port), KEY, str(ravo.popen.pid), "1000", PHONE, capture_output=True)
                time.sleep(1)
                rss.append(ravo.status_kib("VmRSS"))
            time.sleep(16)  # one supervision period, in which the heap's free pages are released
            settled = ravo.status_kib("VmRSS")
            ravo.stop()
            self.record(f"RSS after rounds of 1,000 waiters, {label}", "ravo", rss=rss, settled=settled)

    def idle(self):
        ravo = self.start_ravo(appdata="appdata-empty")
        time.sleep(5)
        seconds = 10 if self.quick else 60
        cpu = ravo.cpu_seconds()
        time.sleep(seconds)
        self.record("idle, LAN interface up (CPU s per minute)", "ravo",
                    cpu_per_min=(ravo.cpu_seconds() - cpu) * 60 / seconds, rss=ravo.status_kib("VmRSS"))
        ravo.stop()

    # ---- an emulated Wi-Fi link ------------------------------------------------------------

    def link(self, ping_body, state_body):
        """Uploads from a client namespace to a server namespace joined through vde_switch and
        wirefilter (the kernel has no netem), with LINK_DELAY_MS added each way."""
        server_ns, client_ns = f"ravo-bench-s{os.getpid()}", f"ravo-bench-c{os.getpid()}"
        for ns in (server_ns, client_ns):
            sh("ip", "netns", "add", ns)
            self.namespaces.append(ns)
            sh("ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up")
        sock = self.work / "vde"
        log = open(self.work / "vde.log", "a")
        switch = subprocess.Popen(
            ["ip", "netns", "exec", server_ns, "vde_switch", "--hub", "--tap", "tapA", "--sock", str(sock)],
            stdin=subprocess.PIPE, stdout=log, stderr=log)
        self.helpers.append(switch)
        for _ in range(100):
            if (sock / "ctl").exists():
                break
            time.sleep(0.05)
        delay = subprocess.Popen(
            ["ip", "netns", "exec", client_ns, "wirefilter", "-v", f"{sock}:tap://tapB", "-d",
             str(LINK_DELAY_MS)], stdin=subprocess.PIPE, stdout=log, stderr=log)
        self.helpers.append(delay)
        for _ in range(100):
            if sh("ip", "netns", "exec", client_ns, "ip", "link", "show", "tapB", check=False,
                  capture_output=True).returncode == 0:
                break
            time.sleep(0.05)
        for ns, dev, ip in ((server_ns, "tapA", "10.213.8.1/24"), (client_ns, "tapB", "10.213.8.2/24")):
            sh("ip", "netns", "exec", ns, "ip", "addr", "add", ip, "dev", dev)
            sh("ip", "netns", "exec", ns, "ip", "link", "set", dev, "up")
        ravo = self.start_ravo(server_ns)
        nginx = self.start_nginx(self.args.io_threads, ping_body, state_body, server_ns)
        self.servers += [ravo, nginx]
        # TCP's connect takes one round trip; the first one also waits for ARP.
        rtt = min(float(out("ip", "netns", "exec", client_ns, "curl", "-s", "-o", "/dev/null", "-w",
                            "%{time_connect}", f"http://10.213.8.1:{RAVO_PORT}/api/ping"))
                  for _ in range(3))
        size = self.link_body.stat().st_size
        servers = [("ravo", ravo, RAVO_PORT, RAVO_PORT + 1), ("nginx", nginx, NGINX_PORT, NGINX_TLS_PORT)]
        for round_no in range(self.rounds):
            for proto in ("http/1.1", "http/2"):
                for who, server, port, tls_port in servers if round_no % 2 == 0 else servers[::-1]:
                    args = self.upload_args(proto, "10.213.8.1", port, tls_port, self.link_body)
                    m = self.timed(server, lambda: self.curl("200", *args, netns=client_ns))
                    self.record(f"upload {size // MIB} MiB over a link with {rtt * 1000:.0f} ms "
                                f"round trip, {proto}", who, **m, bytes=size)
                    self.clear_uploads(keep="big.bin")
        ravo.stop()
        nginx.stop()
        # The switch and the filter poll without pause: left running, they would load the parts
        # measured after this one.
        for helper in (switch, delay):
            helper.kill()
            helper.wait()

    # ---- the run --------------------------------------------------------------------------

    def run(self):
        parts = set(self.args.only.split(",")) if self.args.only else None
        wanted = lambda part: parts is None or part in parts
        self.network()
        self.files()
        if wanted("limits"):
            self.limits()
        for helper in self.helpers:
            helper.kill()
        ravo = self.start_ravo()
        self.servers.append(ravo)
        ping_body = self.get("/api/ping")
        # The file that the downloads read: stored once, served by both servers from the same place.
        reply = out("curl", "-sS", *self.upload_args("http/1.1", "127.0.0.1", RAVO_PORT, RAVO_PORT + 1))
        file_id = json.loads(reply)["ids"][0]
        self.fill_history()
        nginx = self.start_nginx(self.args.io_threads, ping_body, self.get(f"/api/state?k={KEY}"))
        self.servers.append(nginx)
        if wanted("transfers") or wanted("downloads"):
            self.transfers(ravo, nginx, file_id, uploads=wanted("transfers"))
        if wanted("tus"):
            self.tus(ravo)
        self.fill_history()
        nginx.stop()
        nginx = self.start_nginx(self.args.io_threads, ping_body, self.get(f"/api/state?k={KEY}"))
        self.servers.append(nginx)
        if wanted("small"):
            self.small_requests(ravo, nginx)
        if wanted("handshakes"):
            self.handshakes(ravo, nginx)
        ravo.stop()
        nginx.stop()
        for part, run in (("link", lambda: self.link(ping_body, b"{}")), ("waiters", self.waiters),
                          ("bursts", self.bursts), ("idle", self.idle)):
            if wanted(part):
                run()

    def cleanup(self):
        for server in self.servers:
            try:
                server.stop()
            except Exception:
                pass
        for helper in self.helpers:
            helper.kill()
        for ns in self.namespaces:
            sh("ip", "netns", "del", ns, check=False)
        shutil.rmtree(self.work, ignore_errors=True)


# ---- the table ----------------------------------------------------------------------------

def median_spread(values, fmt="{:.0f}"):
    if not values:
        return "", None
    m = statistics.median(values)
    spread = f" ({fmt.format(min(values))}–{fmt.format(max(values))})" if len(values) > 1 else ""
    return fmt.format(m) + spread, m


def table(results):
    lines = ["| path | Ravo | nginx | Ravo / nginx | CPU-s per GiB Ravo (nginx) | peak RSS MiB Ravo (nginx) |",
             "|---|---|---|---|---|---|"]
    for row, by in results.items():
        ravo, nginx, limit = by.get("ravo", []), by.get("nginx", []), by.get("limit", [])
        if limit:
            text, _ = median_spread([v["rate"] for v in limit])
            cpu = limit[0].get("cpu_per_gib")
            lines.append(f"| limit: {row} | {text} MiB/s | | | {'' if cpu is None else f'{cpu:.2f}'} | |")
            continue
        # The resumable upload compares with the program's own multipart upload, not with nginx.
        multipart = by.get("multipart", [])
        if multipart:
            nginx = multipart
        first = (ravo or nginx)[0]
        if "bytes" in first:
            def rate(vs):
                return [v["bytes"] / v["seconds"] / MIB for v in vs]

            def cpu(vs):
                return statistics.median(v["cpu"] * GIB / v["bytes"] for v in vs) if vs else None

            r_text, r_m = median_spread(rate(ravo))
            n_text, n_m = median_spread(rate(nginx))
            ratio = f"{r_m / n_m:.2f}" if r_m and n_m else ""
            growth = max(v["growth"] for v in ravo) / 1024 if ravo else 0
            peaks = f"{max(v['peak'] for v in ravo) / 1024:.1f} (+{growth:.1f})" if ravo else ""
            if nginx:
                peaks += f" ({max(v['peak'] for v in nginx) / 1024:.1f})"
            c_r, c_n = cpu(ravo), cpu(nginx)
            cpus = f"{c_r:.2f}" + (f" ({c_n:.2f})" if c_n is not None else "") if c_r is not None else ""
            if multipart:
                n_text, ratio = f"multipart {n_text}", f"{ratio} of multipart"
            lines.append(f"| {row} | {r_text} MiB/s | {n_text} MiB/s | {ratio} | {cpus} | {peaks} |")
        elif "rate" in first:
            r_text, r_m = median_spread([v["rate"] for v in ravo])
            n_text, n_m = median_spread([v["rate"] for v in nginx])
            p_r, _ = median_spread([v["p99"] for v in ravo], "{:.2f}") if "p99" in first else ("", None)
            p_n, _ = median_spread([v["p99"] for v in nginx], "{:.2f}") if "p99" in first else ("", None)
            unit = "/s" if "p99" not in first else f"/s, p99 {p_r} ms"
            n_unit = "/s" if "p99" not in first else f"/s, p99 {p_n} ms"
            ratio = f"{r_m / n_m:.2f}" if r_m and n_m else ""
            peaks = f"{max(v['peak'] for v in ravo) / 1024:.1f} ({max(v['peak'] for v in nginx) / 1024:.1f})"
            lines.append(f"| {row} | {r_text}{unit} | {n_text}{n_unit} | {ratio} | | {peaks} |")
        elif "last_ms" in first:
            l_text, _ = median_spread([v["last_ms"] for v in ravo])
            k_text, _ = median_spread([v["per_waiter_kib"] for v in ravo], "{:.1f}")
            missing = sum(1 for v in ravo if v["answered"] != int(row.split()[0].replace(",", "")))
            note = f", {missing} runs short of answers" if missing else ""
            lines.append(f"| {row} | last reply {l_text} ms after the change, {k_text} KiB per waiter{note} | | | | |")
        elif "rss" in first and isinstance(first["rss"], list):
            rss = first["rss"]
            lines.append(f"| {row} | {' → '.join(f'{k / 1024:.1f}' for k in rss)} MiB; last − first "
                         f"{(rss[-1] - rss[0]) / 1024:+.1f} MiB; 16 s later {first['settled'] / 1024:.1f} MiB"
                         " | | | | |")
        elif "cpu_per_min" in first:
            lines.append(f"| {row} | {ravo[0]['cpu_per_min']:.3f} CPU-s per minute, RSS "
                         f"{ravo[0]['rss'] / 1024:.1f} MiB | | | | |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="the bench build folder")
    parser.add_argument("--quick", action="store_true", help="256 MiB files, one round, fewer waiters")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=10, help="length of each load run")
    parser.add_argument("--io-threads", type=int, required=True,
                        help="the program's I/O thread count, nginx's worker_processes")
    parser.add_argument("--json", help="also write the raw measurements here")
    parser.add_argument("--only", help="comma-separated parts: limits, transfers (downloads: "
                        "without the uploads), tus, small, handshakes, link, waiters, bursts, idle")
    args = parser.parse_args()
    if args.quick:
        args.seconds = min(args.seconds, 3)
    bench = Bench(args)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        bench.run()
    finally:
        bench.cleanup()
    nproc = os.cpu_count()
    print(f"# {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, {nproc} cores, "
          f"{args.io_threads} I/O threads (nginx worker_processes {args.io_threads}), "
          f"{'quick mode, ' if args.quick else ''}{bench.rounds} rounds, files of {bench.size_mib} MiB; "
          f"load {open('/proc/loadavg').read().split()[0]}")
    print(table(bench.results))
    if args.json:
        Path(args.json).write_text(json.dumps(bench.results, indent=1))


if __name__ == "__main__":
    main()
