"""Drive Sonvik, the telephone behind a USB Bluetooth hands-free dongle, from Python.

    from sonvik import Sonvik
    with Sonvik.launch(simulate=True) as phone:
        phone.press("PlaceIncomingCall")
        phone.expect_out("02 02 01")
        phone.expect_panel("call", "Incoming Call")

Standard library only, Python 3.9 or newer, on Linux and Windows.
"""

from .client import Sonvik, SonvikError, instances

__all__ = ["Sonvik", "SonvikError", "instances"]
