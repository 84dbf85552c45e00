#!/usr/bin/env python3
"""A press to its out event through the control socket of the real program, beside the floor: a
bare Unix-socket server in C++ answering a line of the same size, measured the same way by the
same client.

    bench/control_latency.py build/sonvik build-bench/bench/sonvik_unix_echo [PRESSES]
"""

import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def percentiles(samples):
    samples = sorted(samples)
    return samples[len(samples) // 2] * 1000, samples[int(len(samples) * 0.99)] * 1000


def lines(sock):
    pending = b""
    while True:
        while b"\n" not in pending:
            chunk = sock.recv(65536)
            if not chunk:
                return
            pending += chunk
        line, pending = pending.split(b"\n", 1)
        yield line


def sonvik_latency(program, count, folder):
    path = os.path.join(folder, "control.sock")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen([program, "--simulate", "--control=" + path],
                               stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    while not os.path.exists(path):
        time.sleep(0.01)
    sock = socket.socket(socket.AF_UNIX)
    sock.connect(path)
    stream = lines(sock)
    hello = json.loads(next(stream))
    sock.sendall(b'{"id":0,"cmd":"subscribe","events":["out"]}\n')
    while hello["dongle"] is None and b'"id":0' not in next(stream):
        pass
    time.sleep(1)  # the synchronisation's reports are past
    samples, size = [], 0
    for i in range(1, count + 1):
        request = json.dumps({"id": i, "cmd": "press", "name": "SendSignal"}).encode() + b"\n"
        started = time.perf_counter()
        sock.sendall(request)
        for line in stream:
            if b'"event":"out"' in line and b'"02 03' in line:
                samples.append(time.perf_counter() - started)
                size = len(line)
                break
        time.sleep(0.002)
    sock.sendall(b'{"cmd":"quit"}\n')
    process.wait(20)
    return samples, len(request), size


def echo_latency(echo, count, request_size, reply_size, folder):
    path = os.path.join(folder, "echo.sock")
    server = subprocess.Popen([echo, path, str(reply_size)])
    while not os.path.exists(path):
        time.sleep(0.01)
    sock = socket.socket(socket.AF_UNIX)
    sock.connect(path)
    stream = lines(sock)
    request = b"y" * (request_size - 1) + b"\n"
    samples = []
    for _ in range(count):
        started = time.perf_counter()
        sock.sendall(request)
        next(stream)
        samples.append(time.perf_counter() - started)
        time.sleep(0.002)
    sock.close()
    server.wait(5)
    return samples


def main():
    program, echo = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    with tempfile.TemporaryDirectory() as folder:
        samples, request_size, reply_size = sonvik_latency(program, count, folder)
        floor = echo_latency(echo, count, request_size, reply_size, folder)
    p50, p99 = percentiles(samples)
    f50, f99 = percentiles(floor)
    print("press to out event: p50 %.3f ms, p99 %.3f ms (%d presses)" % (p50, p99, len(samples)))
    print("bare echo floor:    p50 %.3f ms, p99 %.3f ms (%d-byte line, %d-byte answer)"
          % (f50, f99, request_size, reply_size))
    print("ratio: p50 %.2f, p99 %.2f" % (p50 / f50, p99 / f99))


if __name__ == "__main__":
    main()
