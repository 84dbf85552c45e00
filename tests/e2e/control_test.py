"""The control socket from outside, against the real program: who may connect, and clients that
misbehave. Run by pytest with SONVIK_PROGRAM set to the program."""

import json
import os
import pwd
import signal
import socket
import subprocess
import sys
import tempfile
import time

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "python"))
from sonvik import Sonvik, instances  # noqa: E402

PROGRAM = os.environ["SONVIK_PROGRAM"].split()


@pytest.fixture
def runtime(monkeypatch):
    """A private XDG_RUNTIME_DIR, so that only this test's instances are seen."""
    folder = tempfile.mkdtemp(prefix="sonvik-runtime-")
    os.chmod(folder, 0o755)  # others may pass, as under /run/user
    monkeypatch.setenv("XDG_RUNTIME_DIR", folder)
    monkeypatch.setenv("QT_QPA_PLATFORM", "offscreen")
    return folder


@pytest.fixture
def program(runtime):
    """The program on its default socket, with the simulated dongle."""
    process = subprocess.Popen(PROGRAM + ["--simulate", "--control"], stdin=subprocess.DEVNULL)
    folder = os.path.join(runtime, "sonvik")
    path = os.path.join(folder, "%d.sock" % process.pid)
    deadline = time.monotonic() + 20
    while not os.path.exists(path):
        assert process.poll() is None, "the program ended"
        assert time.monotonic() < deadline, "no socket"
        time.sleep(0.05)
    process.socket_path = path
    with Sonvik.connect(path) as first:
        first.wait_for_dongle()  # found and brought up to date: the tests start from there
    yield process
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    assert process.wait(20) == 0
    assert not os.path.exists(path), "the socket stays after the end"


ROUNDS = 120  # of a thousand input reports: more than a client's outbox holds


def raw(path):
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(10)
    sock.connect(path)
    stream = sock.makefile("rb")
    hello = json.loads(stream.readline())
    assert hello["event"] == "hello"
    return sock, stream


def reply_to(stream, request_id):
    for line in stream:
        message = json.loads(line)
        if message.get("id") == request_id:
            return message
    raise AssertionError("the connection closed before the reply")


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def test_the_endpoint_is_private_and_listed(program, runtime):
    folder = os.path.dirname(program.socket_path)
    assert os.stat(folder).st_mode & 0o777 == 0o700
    assert os.stat(program.socket_path).st_mode & 0o777 == 0o600
    listing = subprocess.run(PROGRAM + ["--simulate", "--list"], capture_output=True, text=True,
                             check=True).stdout
    assert "control " + program.socket_path in listing, listing
    assert [i["endpoint"] for i in instances()] == [program.socket_path]
    assert instances()[0]["dongle"]["serial"] == "SIMULATED"


@pytest.mark.skipif(os.geteuid() != 0, reason="becoming another user needs root")
def test_another_user_is_refused_even_where_the_mode_would_let_it_in(program):
    nobody = pwd.getpwnam("nobody")

    def connect_as_nobody():
        child = os.fork()
        if child == 0:
            os.setgid(nobody.pw_gid)
            os.setuid(nobody.pw_uid)
            code = 3
            try:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.settimeout(5)
                sock.connect(program.socket_path)
                code = 0 if sock.recv(100) else 1  # 1: connected, and closed at once
            except PermissionError:
                code = 2
            except OSError:
                code = 4
            os._exit(code)
        return os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])

    assert connect_as_nobody() == 2  # the socket's mode and folder keep it out
    folder = os.path.dirname(program.socket_path)
    os.chmod(folder, 0o711)
    os.chmod(program.socket_path, 0o666)
    try:
        assert connect_as_nobody() == 1  # let in by the mode, refused by the program
    finally:
        os.chmod(program.socket_path, 0o600)
        os.chmod(folder, 0o700)
    with Sonvik.connect(program.socket_path) as client:
        assert client.panel()["usb"] == "Sonvik Simulated Dongle"


def test_a_folder_that_is_not_private_is_refused(runtime):
    os.mkdir(os.path.join(runtime, "sonvik"), 0o755)
    os.chmod(os.path.join(runtime, "sonvik"), 0o755)
    result = subprocess.run(PROGRAM + ["--simulate", "--control"], capture_output=True,
                            text=True, stdin=subprocess.DEVNULL, timeout=20)
    assert result.returncode == 2
    assert "0700" in result.stderr


def test_hostile_lines_change_nothing_and_the_connection_stays(program):
    sock, stream = raw(program.socket_path)
    sock.sendall(b'{"id":1,"cmd":"panel"}\n')
    before = reply_to(stream, 1)["fields"]
    sock.sendall(b"press PlaceIncomingCall\n[1,2]\n\x00\xff\xfe\x80 binary\n")
    sock.sendall(b'{"id":2,"cmd":"press","name":"PlaceIncomingCall"' + b" " * (10 << 20) + b"}\n")
    sock.sendall(b'{"id":3,"cmd":"panel"}\n')
    errors = []
    for line in stream:
        message = json.loads(line)
        if message.get("event") == "error":
            errors.append(message["error"])
        if message.get("id") == 3:
            assert message["fields"] == before
            break
        assert message.get("id") != 2, "the overlong line was carried out"
    assert errors[:3] == ["the line is not JSON", "a request is a JSON object",
                          "the line is not JSON"]
    assert "longer than" in errors[3]
    sock.close()


def test_a_client_that_never_reads_holds_up_nobody_and_is_told_what_it_lost(program):
    stuck, stuck_stream = raw(program.socket_path)  # reads nothing until the end
    stuck.sendall(b'{"id":1,"cmd":"subscribe","events":["in"]}\n')
    with Sonvik.connect(program.socket_path) as driver:
        driver.subscribe(["bye"])
        start_rss = rss_kb(program.pid)
        requests = b'{"cmd":"in","bytes":"02 02 00"}\n' * 1000
        slowest = 0.0
        for _ in range(ROUNDS):
            driver._writer.write(requests)
            driver._writer.flush()
            started = time.monotonic()
            driver.panel()
            slowest = max(slowest, time.monotonic() - started)
        grown = rss_kb(program.pid) - start_rss
        # A report the simulated dongle had no room for is refused to the driver, not sent.
        refused = sum(1 for e in driver._events if e.get("event") == "error")
    assert slowest < 10.0, "a request waited %.1f s behind the stuck client" % slowest
    # A sanitizer's shadow memory grows with what the program touches: only the plain build's
    # figure says the outboxes are bounded.
    bound = 64 if not os.environ.get("SONVIK_SANITIZE") else 512
    assert grown < bound * 1024, "the program grew by %d kB" % grown
    # Every input report reached it, or is counted in what it was told it lost.
    # (The worker may still be reading the last of them: the stream is read until it is quiet.)
    stuck.settimeout(2)
    heard = lost = 0
    try:
        for line in stuck_stream:
            message = json.loads(line)
            heard += message.get("event") == "in"
            lost += message["count"] if message.get("event") == "lost" else 0
    except socket.timeout:
        pass
    assert lost > 0
    assert heard + lost >= ROUNDS * 1000 - refused
    stuck.close()


def test_a_hundred_connects_and_clients_killed_mid_line(program):
    with Sonvik.connect(program.socket_path) as client:
        client.panel()  # the program is up: what it holds from here on is its steady state
    fds = len(os.listdir("/proc/%d/fd" % program.pid))
    for i in range(100):
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.connect(program.socket_path)
        if i % 3 == 0:
            sock.sendall(b'{"id":1,"cmd":"press","name":"PlaceIncom')
        sock.close()
    killed = subprocess.Popen([sys.executable, "-c", (
        "import socket,time\n"
        "s=socket.socket(socket.AF_UNIX);s.connect(%r)\n"
        "s.sendall(b'{\"id\":1,\"cmd\":\"press\",\"name\":\"PlaceIncomingC')\n"
        "time.sleep(60)\n") % program.socket_path])
    time.sleep(0.5)
    killed.kill()
    killed.wait()
    with Sonvik.connect(program.socket_path) as client:
        client.expect_no_out(within=0.3)
        assert client.panel()["call"] == "No Call"  # no half line was carried out
    deadline = time.monotonic() + 5
    while len(os.listdir("/proc/%d/fd" % program.pid)) > fds and time.monotonic() < deadline:
        time.sleep(0.05)
    assert len(os.listdir("/proc/%d/fd" % program.pid)) <= fds


def test_several_clients_hear_the_same_events_and_the_bye(program):
    first = Sonvik.connect(program.socket_path)
    second = Sonvik.connect(program.socket_path)
    first.press("PlaceIncomingCall")
    for client in (first, second):
        client._mark = 0
        client.expect_out("02 02 01")
    program.send_signal(signal.SIGTERM)
    for client in (first, second):
        assert any(e["event"] == "bye" for e in client.events(timeout=10, since_start=True))
        client.close()
    assert program.wait(20) == 0


def test_the_end_of_standard_input_ends_the_program(runtime):
    process = subprocess.Popen(PROGRAM + ["--simulate", "--control", "-"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    process.stdin.write(b'{"id":1,"cmd":"panel"}')  # the last line, without its line end
    process.stdin.close()
    lines = [json.loads(line) for line in process.stdout]
    assert process.wait(20) == 0
    assert lines[0]["event"] == "hello"
    assert any(line.get("id") == 1 and line.get("ok") for line in lines)
    assert lines[-1] == {"event": "bye"}
