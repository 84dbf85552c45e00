"""The control protocol's client: JSON lines to and from a running Sonvik."""

import json
import os
import shlex
import shutil
import socket
import subprocess
import sys
import threading
import time

PROTOCOL_VERSION = 1


class SonvikError(Exception):
    """A request the program refused, with its reason; or a program that went away."""


def _program_command():
    """The program to start: $SONVIK_PROGRAM (a command line, e.g. "wine sonvik.exe"), else
    sonvik on the PATH."""
    configured = os.environ.get("SONVIK_PROGRAM")
    if configured:
        return shlex.split(configured, posix=os.name != "nt")
    found = shutil.which("sonvik")
    if not found:
        raise SonvikError("sonvik is not on the PATH; set SONVIK_PROGRAM to the program")
    return [found]


def _socket_folder():
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime and runtime.startswith("/"):
        return os.path.join(runtime, "sonvik")
    return "/tmp/sonvik-%d" % os.getuid()


def _read_hello(path, timeout):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
        sock.settimeout(timeout)
        sock.connect(path)
        data = b""
        while b"\n" not in data:
            chunk = sock.recv(4096)
            if not chunk:
                break
            data += chunk
    return json.loads(data.split(b"\n", 1)[0])


def _files_ending(folder, suffix):
    try:
        names = sorted(os.listdir(folder))
    except OSError:
        return []
    return [os.path.join(folder, name) for name in names if name.endswith(suffix)]


def instances(timeout=1.0):
    """This user's running Sonviks with a control endpoint: a list of dicts with "endpoint" and
    "dongle" (the hello's dongle, or None)."""
    found = []
    for endpoint, read_hello in _endpoints(timeout):
        try:
            hello = read_hello()
        except (OSError, ValueError):
            continue  # left by a Sonvik that ended
        found.append({"endpoint": endpoint, "dongle": hello.get("dongle")})
    return found


def _endpoints(timeout):
    """Each endpoint, with how to read its hello. On Windows each running sonvik.exe leaves its
    pipe's name in %LOCALAPPDATA%\\sonvik\\control, as Wine cannot list pipes."""
    if os.name != "nt":
        return [(path, lambda path=path: _read_hello(path, timeout))
                for path in _files_ending(_socket_folder(), ".sock")]
    folder = os.path.join(os.environ.get("LOCALAPPDATA", ""), "sonvik", "control")
    endpoints = []
    for path in _files_ending(folder, ".pipe"):
        try:
            with open(path, encoding="utf-8") as file:
                pipe_name = file.read().strip()
        except OSError:
            continue
        endpoints.append((pipe_name, lambda name=pipe_name: _read_pipe_hello(name)))
    return endpoints


def _read_pipe_hello(name):
    with open(name, "r+b", buffering=0) as pipe:
        return json.loads(pipe.readline())


def _bytes_text(data):
    if isinstance(data, (bytes, bytearray, list, tuple)):
        return " ".join("%02x" % b for b in data)
    return " ".join(data.lower().split())


def _matches(event, prefix):
    return event["bytes"].startswith(prefix)


class Sonvik:
    """One running Sonvik: requests as methods, events as they come, and waits that read like
    a scenario file's steps. Use launch() or connect(), and close() (or a with block)."""

    def __init__(self, reader, writer, closer, process=None):
        self._reader = reader
        self._writer = writer
        self._closer = closer
        self._process = process
        self._lock = threading.Condition()
        self._events = []  # every event in order, for the waits
        self._replies = {}
        self._next_id = 1
        self._mark = 0  # the waits look at events from the last command on
        self._used = set()  # events a wait has matched, so each is matched once
        self._fields = {}
        self._ended = False
        self._write_lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        self.hello = self._wait_for(lambda e: e.get("event") == "hello", 20.0, "the hello")

    # Starting and attaching.

    @classmethod
    def launch(cls, simulate=True, args=(), program=None, timeout=20.0):
        """Starts the program with --control - (and --simulate), waits for its hello and, when
        simulated, for its dongle."""
        command = list(program) if program else _program_command()
        command += ["--control", "-"] + (["--simulate"] if simulate else []) + list(args)
        env = dict(os.environ)
        if os.name != "nt" and not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            env.setdefault("QT_QPA_PLATFORM", "offscreen")  # a harness needs no screen
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   env=env)
        client = cls(process.stdout, process.stdin, lambda: None, process)
        if simulate:
            client.wait_for_dongle(timeout)
        return client

    @classmethod
    def connect(cls, path=None, timeout=5.0):
        """Attaches to a running Sonvik's endpoint (the only one running, when none is given)."""
        if path is None:
            running = instances()
            if len(running) != 1:
                raise SonvikError("%d Sonviks are running; name the endpoint" % len(running))
            path = running[0]["endpoint"]
        if os.name == "nt":
            pipe = open(path, "r+b", buffering=0)
            return cls(pipe, pipe, pipe.close)
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.settimeout(timeout)
        sock.connect(path)
        sock.settimeout(None)
        reader = sock.makefile("rb")
        writer = sock.makefile("wb")

        def closer():
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()
        return cls(reader, writer, closer)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self, timeout=10.0):
        """Ends a launched program (quit, then waits for it), or detaches from one."""
        if self._process is not None:
            try:
                self.request("quit", timeout=timeout)
            except SonvikError:
                pass
            try:
                self._process.stdin.close()
            except OSError:
                pass
            try:
                self._process.wait(timeout)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._closer()

    @property
    def returncode(self):
        return None if self._process is None else self._process.poll()

    # The connection.

    def _read(self):
        try:
            for raw in self._reader:
                line = raw.decode("utf-8", "replace").strip()
                if not line:
                    continue
                message = json.loads(line)
                with self._lock:
                    if "event" in message:
                        self._events.append(message)
                        if message["event"] == "panel":
                            self._fields[message["field"]] = message["text"]
                    elif "id" in message:
                        self._replies[message["id"]] = message
                    self._lock.notify_all()
        except (OSError, ValueError):
            pass
        with self._lock:
            self._ended = True
            self._lock.notify_all()

    def _wait_for(self, found, timeout, what):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                for event in self._events:
                    if found(event):
                        return event
                if self._ended:
                    raise SonvikError("the program ended before " + what)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise SonvikError("no " + what + " within %.1f s" % timeout)
                self._lock.wait(left)

    # The commands that a scenario file's waits count from, as its steps do.
    _STEPS = frozenset(["press", "set", "check", "in", "hf", "link", "audio", "vr", "unplug",
                        "plug", "namefail"])

    def request(self, cmd, timeout=30.0, **params):
        """Sends one request and answers its reply; a refusal raises SonvikError."""
        with self._lock:
            request_id = self._next_id
            self._next_id += 1
            if cmd in self._STEPS:
                self._mark = len(self._events)
        line = json.dumps(dict(id=request_id, cmd=cmd, **params)) + "\n"
        with self._write_lock:
            try:
                self._writer.write(line.encode("utf-8"))
                self._writer.flush()
            except (OSError, ValueError) as error:
                raise SonvikError("the program is gone: %s" % error) from None
        deadline = time.monotonic() + timeout
        with self._lock:
            while request_id not in self._replies:
                left = deadline - time.monotonic()
                if self._ended or left <= 0:
                    raise SonvikError("no reply to %s" % cmd)
                self._lock.wait(left)
            reply = self._replies.pop(request_id)
        if "error" in reply:
            raise SonvikError(reply["error"])
        return reply

    # The commands: the operator's side.

    def press(self, name):
        self.request("press", name=name)

    def set(self, field, value):
        self.request("set", field=field, value=value)

    def set_signal(self, level):
        self.set("signal", level)

    def set_battery(self, level):
        self.set("battery", level)

    def set_memory(self, location):
        self.set("memory", location)

    def set_operator(self, name):
        self.set("operator", name)

    def check(self, box, on=True):
        self.request("check", box=box, on=bool(on))

    def panel(self):
        """The panel's fields: usb, state, call and audio."""
        fields = self.request("panel")["fields"]
        with self._lock:
            self._fields.update(fields)
        return fields

    def run(self, path, timeout=600.0):
        """Runs a scenario file over the open window: {"passed": bool, "verdict": "PASS ..."}."""
        reply = self.request("run", timeout=timeout, file=str(path))
        return {"passed": reply["passed"], "verdict": reply["verdict"]}

    def subscribe(self, events):
        self.request("subscribe", events=list(events))

    def quit(self):
        self.request("quit")

    # The unit's side, with the simulated dongle.

    def send_in(self, data):
        self.request("in", bytes=_bytes_text(data))

    def hf(self, request, location=None):
        params = {"request": request}
        if location is not None:
            params["location"] = str(location)
        self.request("hf", **params)

    def link(self, state):
        self.request("link", value=state)

    def audio(self, state):
        self.request("audio", value=state)

    def vr(self, state):
        self.request("vr", value=state)

    def unplug(self):
        self.request("unplug")

    def plug(self):
        self.request("plug")

    def namefail(self):
        self.request("namefail")

    # The waits.

    def wait_for_dongle(self, timeout=20.0):
        """The dongle the program holds (the hello's, or the next one found)."""
        if self.hello.get("dongle"):
            return self.hello["dongle"]
        return self._wait_for(
            lambda e: e.get("event") == "dongle" and e.get("state") == "found",
            timeout, "dongle")

    def _expect_report(self, kind, data, within):
        prefix = _bytes_text(data)
        deadline = time.monotonic() + within
        with self._lock:
            while True:
                for index in range(self._mark, len(self._events)):
                    event = self._events[index]
                    if (event.get("event") == kind and index not in self._used
                            and _matches(event, prefix)):
                        self._used.add(index)
                        return event
                left = deadline - time.monotonic()
                if left <= 0 or self._ended:
                    seen = [e["bytes"] + "  # " + e["meaning"]
                            for e in self._events[self._mark:] if e.get("event") == kind]
                    raise AssertionError(
                        "no %s report %s within %.3f s; seen since the last command: %s"
                        % (kind, prefix, within, "; ".join(seen) if seen else "none"))
                self._lock.wait(left)

    def expect_out(self, data, within=2.0):
        """An output report starting with these bytes, since the last command."""
        return self._expect_report("out", data, within)

    def expect_in(self, data, within=2.0):
        """An input report starting with these bytes, since the last command."""
        return self._expect_report("in", data, within)

    def expect_no_out(self, within=0.3):
        """No output report beyond those matched already, for this long."""
        deadline = time.monotonic() + within
        with self._lock:
            while True:
                extra = [e for i, e in enumerate(self._events[self._mark:], self._mark)
                         if e.get("event") == "out" and i not in self._used]
                if extra:
                    raise AssertionError("an output report came: %s  # %s"
                                         % (extra[0]["bytes"], extra[0]["meaning"]))
                left = deadline - time.monotonic()
                if left <= 0:
                    return
                self._lock.wait(left)

    def expect_panel(self, field, text, within=2.0):
        """The panel's field shows this text (now, or within the time)."""
        with self._lock:
            known = field in self._fields
        if not known:
            self.panel()
        deadline = time.monotonic() + within
        with self._lock:
            while self._fields.get(field) != text:
                left = deadline - time.monotonic()
                if left <= 0 or self._ended:
                    raise AssertionError("panel %s is %r, not %r"
                                         % (field, self._fields.get(field), text))
                self._lock.wait(left)

    def events(self, timeout=None, since_start=False):
        """Every event from now on (or from the hello, since_start), as it comes; ends when the
        program does, or after timeout seconds without one."""
        with self._lock:
            index = 0 if since_start else len(self._events)
        while True:
            with self._lock:
                deadline = None if timeout is None else time.monotonic() + timeout
                while index >= len(self._events):
                    left = None if deadline is None else deadline - time.monotonic()
                    if self._ended or (left is not None and left <= 0):
                        return
                    self._lock.wait(left)
                event = self._events[index]
            index += 1
            yield event


def _main():
    for instance in instances():
        dongle = instance["dongle"]
        print(instance["endpoint"], dongle["path"] if dongle else "no dongle")


if __name__ == "__main__":
    sys.exit(_main())
