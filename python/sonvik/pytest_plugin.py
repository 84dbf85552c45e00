"""pytest plugin: the sonvik fixture, a Sonvik started for each test.

Load it from a conftest.py with  pytest_plugins = ["sonvik.pytest_plugin"].
By default the fixture drives the simulated dongle through standard input and output;
--sonvik-device ID takes a real dongle (its serial, path or location, as --list shows it), and
--sonvik-carrier socket attaches through a control socket instead.
"""

import os
import subprocess
import tempfile
import time

import pytest

from .client import Sonvik, SonvikError, _program_command


def pytest_addoption(parser):
    group = parser.getgroup("sonvik")
    group.addoption("--sonvik-device", default=None,
                    help="drive this real dongle (serial, path or location) instead of the "
                         "simulated one")
    group.addoption("--sonvik-program", default=None,
                    help="the program to start, a command line (default: $SONVIK_PROGRAM, "
                         "else sonvik on the PATH)")
    group.addoption("--sonvik-carrier", default="stdio", choices=["stdio", "socket"],
                    help="stdio: the program's standard streams; socket: its control socket")


def _launch_on_socket(command, simulate, args, timeout=20.0):
    folder = tempfile.mkdtemp(prefix="sonvik-test-")
    os.chmod(folder, 0o700)
    path = os.path.join(folder, "control.sock")
    full = command + ["--control=" + path] + (["--simulate"] if simulate else []) + args
    env = dict(os.environ)
    if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
    process = subprocess.Popen(full, stdin=subprocess.DEVNULL, env=env)
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if process.poll() is not None or time.monotonic() > deadline:
            process.kill()
            raise SonvikError("the program made no control socket")
        time.sleep(0.05)
    client = Sonvik.connect(path)
    client._process_on_socket = process
    if simulate:
        client.wait_for_dongle(timeout)
    return client, process


@pytest.fixture
def sonvik(request):
    """A Sonvik for the test: simulated unless --sonvik-device names a dongle."""
    config = request.config
    device = config.getoption("--sonvik-device")
    program = config.getoption("--sonvik-program")
    command = program.split() if program else _program_command()
    simulate = device is None
    args = ["--device", device] if device else []
    if config.getoption("--sonvik-carrier") == "socket":
        client, process = _launch_on_socket(command, simulate, args)
        yield client
        try:
            client.quit()
        except SonvikError:
            pass
        client.close()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        return
    client = Sonvik.launch(simulate=simulate, args=args, program=command)
    yield client
    client.close()
    assert client.returncode == 0, "the program ended with status %s" % client.returncode
