#!/usr/bin/env python3
"""Hostile load run against a ludo-server on loopback.

Starts the given ludo-server binary on a fresh data directory and plays, one after another, the
attacks a hostile client can make before and after login. The attacker connects from its own
loopback addresses (127.0.1.x); during each attack a probe from 127.0.0.1 measures what a
normal player would notice. Per attack it prints:

  alive    the server process is still running after the attack
  rss      peak resident memory of the server during the attack, MB (sampled every 50 ms)
  health   worst GET /health latency from the probe, ms (one every 200 ms)
  guest    worst time for a fresh guest to log in, take a realtime token, connect and
           create + join a room, ms (one every second)

Usage: bench/hostile/hostile.py BUILD/app/ludo-server [--seconds 8] [--only NAME]
Only the Python standard library is used; WebSocket frames are written by hand.
"""
import argparse
import base64
import json
import multiprocessing
import os
import resource
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

PROBE = "127.0.0.1"
IP_BIND_ADDRESS_NO_PORT = 24  # Linux: pick the local port at connect, not at bind


def probe_address(n):
    # A fresh player is a fresh address: the probe's own guests must not meet the per-address
    # limit on new accounts during a long attack.
    return f"127.0.0.{2 + n % 200}"


# --- small clients ---------------------------------------------------------------------------

def connect(port, source=None, timeout=10):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    if source:
        s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def http(port, method, path, body=None, source=None, headers=None, timeout=10):
    """One request on its own connection; (status, parsed body or None)."""
    s = connect(port, source, timeout)
    try:
        data = b"" if body is None else json.dumps(body).encode()
        head = f"{method} {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: {len(data)}\r\n"
        for k, v in (headers or {}).items():
            head += f"{k}: {v}\r\n"
        s.sendall(head.encode() + b"\r\n" + data)
        raw = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            raw += chunk
        status = int(raw.split(b" ", 2)[1]) if raw.startswith(b"HTTP/1.1 ") else 0
        payload = raw.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in raw else b""
        try:
            return status, json.loads(payload) if payload else None
        except ValueError:
            return status, None
    finally:
        s.close()


class Ws:
    """A minimal WebSocket client: text frames, masked, as a browser would send them."""

    def __init__(self, port, path, source=None, timeout=10):
        self.s = connect(port, source, timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall((f"GET {path} HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        self.buf = b""
        while b"\r\n\r\n" not in self.buf:
            chunk = self.s.recv(4096)
            if not chunk:
                raise ConnectionError("closed during the upgrade")
            self.buf += chunk
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise ConnectionError(head[:40])

    def send(self, obj):
        data = json.dumps(obj).encode()
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            header = struct.pack("!BB", 0x81, 0x80 | n)
        elif n < 65536:
            header = struct.pack("!BBH", 0x81, 0x80 | 126, n)
        else:
            header = struct.pack("!BBQ", 0x81, 0x80 | 127, n)
        self.s.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _need(self, n):
        while len(self.buf) < n:
            chunk = self.s.recv(65536)
            if not chunk:
                raise ConnectionError("closed")
            self.buf += chunk

    def recv(self):
        self._need(2)
        b0, b1 = self.buf[0], self.buf[1]
        n = b1 & 0x7F
        off = 2
        if n == 126:
            self._need(4)
            n = struct.unpack("!H", self.buf[2:4])[0]
            off = 4
        elif n == 127:
            self._need(10)
            n = struct.unpack("!Q", self.buf[2:10])[0]
            off = 10
        self._need(off + n)
        payload, self.buf = self.buf[off:off + n], self.buf[off + n:]
        op = b0 & 0x0F
        if op == 8:
            raise ConnectionError("closed by the server")
        if op != 1:
            return self.recv()
        return json.loads(payload)

    def until(self, t):
        while True:
            m = self.recv()
            if m.get("t") == t:
                return m
            if m.get("t") in ("bye",):
                raise ConnectionError(str(m))

    def close(self):
        try:
            self.s.close()
        except OSError:
            pass


def guest(port, name, source=None):
    status, body = http(port, "POST", "/v1/login/custom", {"customId": name, "create": True}, source)
    if status != 200:
        raise RuntimeError(f"guest login {status}")
    ticket, account = body["ticket"], body["accountId"]
    status, body = http(port, "POST", "/v1/token/realtime", {"applicationId": "ludo-hostile"}, source,
                        {"Authorization": "Bearer " + ticket})
    if status != 200:
        raise RuntimeError(f"token {status}")
    return account, body["token"]


def realtime(port, account, token, source=None, timeout=10):
    ws = Ws(port, "/v1/realtime", source, timeout)
    ws.send({"t": "hello", "v": 1, "userName": account, "token": token, "appId": "ludo-hostile", "gameVersion": "1.4"})
    ws.until("connected")
    return ws


# --- the probe -------------------------------------------------------------------------------

class Probe:
    def __init__(self, port, pid):
        self.port, self.pid = port, pid
        self.stop = threading.Event()
        self.rss = 0
        self.health = 0.0
        self.guest = 0.0
        self.failures = []
        self.count = 0

    def run(self):
        threads = [threading.Thread(target=f, daemon=True) for f in (self._rss, self._health, self._guest)]
        for t in threads:
            t.start()
        return threads

    def _rss(self):
        while not self.stop.is_set():
            try:
                with open(f"/proc/{self.pid}/status") as f:
                    for line in f:
                        if line.startswith("VmRSS:"):
                            self.rss = max(self.rss, int(line.split()[1]) // 1024)
            except OSError:
                return
            time.sleep(0.05)

    def _health(self):
        while not self.stop.is_set():
            start = time.monotonic()
            try:
                status, _ = http(self.port, "GET", "/health", source=PROBE, timeout=5)
                if status != 200:
                    self.failures.append(f"health {status}")
            except OSError as e:
                self.failures.append(f"health {e}")
            self.health = max(self.health, time.monotonic() - start)
            time.sleep(0.2)

    def _guest(self):
        while not self.stop.is_set():
            self.count += 1
            start = time.monotonic()
            source = probe_address(self.count)
            try:
                account, token = guest(self.port, f"probe-{os.getpid()}-{time.time_ns()}", source)
                ws = realtime(self.port, account, token, source, timeout=5)
                ws.send({"t": "create", "name": "", "options": {"max": 2, "props": {"m": "probe"}, "lobbyProps": ["m"]}})
                ws.until("joined")
                ws.close()
            except (OSError, RuntimeError, ConnectionError, ValueError) as e:
                self.failures.append(f"guest {e}")
            self.guest = max(self.guest, time.monotonic() - start)
            time.sleep(1.0)


# --- the attacks -----------------------------------------------------------------------------
# Each takes (port, seconds, stop event) and attacks until the time is up or stop is set.

def attacker(i):
    return f"127.0.1.{1 + i % 250}"


def trailer_abort(port, seconds, stop):
    end = time.time() + seconds
    while time.time() < end and not stop.is_set():
        try:
            s = connect(port, attacker(0), 2)
            s.sendall(b"POST /v1/news/get HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Long: "
                      + b"a" * 70000 + b"\r\n\r\n")
            s.recv(100)
            s.close()
        except OSError:
            pass
        time.sleep(0.1)


def endless_chunk_extension(port, seconds, stop):
    def one(k):
        end = time.time() + seconds
        piece = b"e" * 65536
        while time.time() < end and not stop.is_set():
            try:
                s = connect(port, attacker(k), 2)
                s.sendall(b"POST /v1/news/get HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1;")
                while time.time() < end:
                    s.sendall(piece)
            except OSError:
                pass
    threads = [threading.Thread(target=one, args=(k,)) for k in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def lobby_amplification(port, seconds, stop):
    # One address: 40 room creators that keep changing their rooms' lobby-visible values, and
    # 11 lobby members that never read a byte.
    source = attacker(7)
    creators, sleepers = [], []
    for i in range(40):
        account, token = guest(port, f"amp-creator-{i}-{time.time_ns()}", attacker(100 + i))
        ws = realtime(port, account, token, source)
        ws.send({"t": "create", "name": "", "options": {"max": 4, "props": {"m": "x" * 200, "n": 0},
                                                          "lobbyProps": ["m", "n", "a", "b"]}})
        ws.until("joined")
        creators.append(ws)
    for i in range(11):
        account, token = guest(port, f"amp-sleeper-{i}-{time.time_ns()}", attacker(150 + i))
        ws = realtime(port, account, token, source)
        ws.send({"t": "joinLobby"})
        sleepers.append(ws)
    end = time.time() + seconds
    n = 0
    while time.time() < end and not stop.is_set():
        n += 1
        for ws in creators:
            try:
                ws.send({"t": "setProps", "props": {"n": n}})
            except OSError:
                pass
        time.sleep(0.02)  # each creator at its request rate (50/s)
    for ws in creators + sleepers:
        ws.close()


def descriptor_exhaustion(port, seconds, stop):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    count = min(20000, hard - 200)
    idle = []
    source = attacker(9)
    for _ in range(count):
        if stop.is_set():
            break
        try:
            s = socket.socket()
            s.setblocking(False)
            s.setsockopt(socket.SOL_IP, IP_BIND_ADDRESS_NO_PORT, 1)
            s.bind((source, 0))
            s.connect_ex(("127.0.0.1", port))
            idle.append(s)
        except OSError:
            break
    time.sleep(seconds)
    for s in idle:
        s.close()


def login_flood(port, seconds, stop):
    # 384 keep-alive connections from six addresses asking for password checks without pause.
    end = time.time() + seconds

    def one(k):
        source = attacker(20 + k % 6)
        while time.time() < end and not stop.is_set():
            try:
                s = connect(port, source, 5)
                for j in range(1000):
                    if time.time() >= end:
                        break
                    body = json.dumps({"email": f"v{k}@example.com", "password": f"guess{j}"}).encode()
                    route = "/v1/login/email" if j % 2 else "/v1/register"
                    s.sendall(f"POST {route} HTTP/1.1\r\nHost: x\r\nContent-Length: {len(body)}\r\n\r\n".encode() + body)
                    data = s.recv(4096)
                    if not data:
                        break
                s.close()
            except OSError:
                time.sleep(0.05)
    threads = [threading.Thread(target=one, args=(k,)) for k in range(384)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def code_walk(port, seconds, stop):
    account, token = guest(port, f"walker-{time.time_ns()}", attacker(30))
    end = time.time() + seconds
    code = 0

    def one(k):
        nonlocal code
        try:
            ws = realtime(port, account, token, attacker(30))
        except (OSError, ConnectionError):
            return
        while time.time() < end and not stop.is_set():
            code += 1
            try:
                ws.send({"t": "join", "name": f"{code:08d}"})
                ws.recv()
            except (OSError, ConnectionError):
                return
        ws.close()
    threads = [threading.Thread(target=one, args=(k,)) for k in range(16)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def slow_room_member(port, seconds, stop):
    # Members that never read, in rooms whose other member sends the largest events it may.
    pairs = []
    for i in range(8):
        a, ta = guest(port, f"slow-a-{i}-{time.time_ns()}", attacker(40 + i))
        b, tb = guest(port, f"slow-b-{i}-{time.time_ns()}", attacker(60 + i))
        sender = realtime(port, a, ta, attacker(40 + i))
        sender.send({"t": "create", "name": f"slow-{i}-{time.time_ns()}", "options": {"max": 2}})
        room = sender.until("joined")["room"]["name"]
        sleeper = realtime(port, b, tb, attacker(60 + i))
        sleeper.send({"t": "join", "name": room})
        pairs.append((sender, sleeper))
    payload = "x" * 4000
    end = time.time() + seconds
    while time.time() < end and not stop.is_set():
        for sender, _ in pairs:
            try:
                sender.send({"t": "ev", "c": 60, "p": payload})
            except OSError:
                pass
        time.sleep(0.02)
    for s, t in pairs:
        s.close()
        t.close()


ATTACKS = [
    ("trailer-abort", trailer_abort),
    ("endless-chunk-extension", endless_chunk_extension),
    ("lobby-amplification", lobby_amplification),
    ("descriptor-exhaustion", descriptor_exhaustion),
    ("login-flood", login_flood),
    ("code-walk", code_walk),
    ("slow-room-member", slow_room_member),
]


def run_attack(attack, port, seconds):
    attack(port, seconds, threading.Event())


def start_server(binary, data):
    proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--data", data], stdout=subprocess.PIPE,
                            stderr=open(os.path.join(data + ".log"), "w"), text=True)
    line = proc.stdout.readline()
    if not line.startswith("LISTENING"):
        raise SystemExit("server did not start: " + line)
    port = int(line.split()[1].rsplit(":", 1)[1])
    return proc, port


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("--seconds", type=float, default=8)
    ap.add_argument("--only")
    args = ap.parse_args()
    results = []
    for name, attack in ATTACKS:
        if args.only and name != args.only:
            continue
        tmp = tempfile.mkdtemp(prefix="ludo-hostile-")
        proc, port = start_server(args.server, os.path.join(tmp, "data"))
        time.sleep(0.3)
        probe = Probe(port, proc.pid)
        threads = probe.run()
        # The attack runs in a process of its own, so its threads never hold up the probe.
        child = multiprocessing.Process(target=run_attack, args=(attack, port, args.seconds))
        child.start()
        child.join(args.seconds + 120)
        if child.is_alive():
            child.kill()
        if child.exitcode != 0:
            probe.failures.append(f"attack exit {child.exitcode}")
        time.sleep(0.5)
        probe.stop.set()
        for t in threads:
            t.join(timeout=10)
        alive = proc.poll() is None
        results.append((name, alive, probe.rss, probe.health * 1000, probe.guest * 1000, probe.count, probe.failures))
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(tmp, ignore_errors=True)
        r = results[-1]
        print(f"{r[0]:26s} alive={'yes' if r[1] else 'NO '} rss={r[2]:5d} MB  health={r[3]:7.1f} ms  "
              f"guest={r[4]:7.1f} ms ({r[5]} tries)  failures={len(r[6])} {r[6][:3]}", flush=True)
    ok = all(r[1] and r[2] < 300 and r[3] < 100 and r[4] < 1000 and not r[6] for r in results)
    print("ALL WITHIN BOUNDS" if ok else "SOME OUT OF BOUNDS")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
