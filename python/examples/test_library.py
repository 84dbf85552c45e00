"""Three files of the scenario library, written as Python tests, and one run as it is.

    pytest examples                          # the simulated dongle
    pytest examples --sonvik-device SERIAL   # a real dongle (the unit's steps are skipped)
"""

import os

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
# The scenario library: beside the source tree's python folder, or the installed examples'.
LIBRARY = next((folder for folder in (os.path.join(HERE, "..", "..", "scenarios"),
                                      os.path.join(HERE, ".."), os.path.join(HERE, "..", "scenarios"))
                if os.path.exists(os.path.join(folder, "held_and_resumed.txt"))), HERE)


def needs_simulated_unit(sonvik):
    if not sonvik.hello["simulate"]:
        pytest.skip("plays the unit, which only the simulated dongle lets a test do")


def test_incoming_call_answered_on_the_unit(sonvik):
    needs_simulated_unit(sonvik)
    sonvik.press("PlaceIncomingCall")
    sonvik.expect_out("02 02 01 81 09 22 31 32 33 34 35 36 37 22")
    sonvik.expect_panel("call", "Incoming Call")

    sonvik.hf("answer")
    sonvik.expect_in("02 01 00", within=30)
    sonvik.expect_out("02 02 03")
    sonvik.expect_panel("call", "Active Call")

    sonvik.press("EndCall")
    sonvik.expect_out("02 02 00")
    sonvik.expect_panel("call", "No Call")


def test_indicators_and_link_states(sonvik):
    sonvik.set_signal(3)
    sonvik.press("SendSignal")
    sonvik.expect_out("02 03 00 03")
    sonvik.set_battery(4)
    sonvik.press("SendBattery")
    sonvik.expect_out("02 04 00 04")
    sonvik.set_operator("Opérateur")
    sonvik.press("SendNetwork")
    sonvik.expect_out("02 06 00 09 4f 70 e9 72 61 74 65 75 72")
    sonvik.press("ToggleRoam")
    sonvik.expect_out("02 06 02 01")
    sonvik.press("ToggleNetworkAvailable")
    sonvik.expect_out("02 06 01 00")

    needs_simulated_unit(sonvik)
    sonvik.link(4)
    sonvik.expect_in("02 00 04", within=30)
    sonvik.expect_panel("state", "Connected")
    sonvik.audio(2)
    sonvik.expect_in("02 02 02", within=30)
    sonvik.expect_panel("audio", "Connected")
    sonvik.audio(1)
    sonvik.expect_in("02 02 01", within=30)
    sonvik.expect_panel("audio", "Disconnected")
    sonvik.link(3)
    sonvik.expect_in("02 00 03", within=30)
    sonvik.expect_panel("state", "Page Scan (Connectable)")
    sonvik.expect_panel("audio", "")


def test_memory_dial_of_another_location_is_rejected(sonvik):
    needs_simulated_unit(sonvik)
    sonvik.set_memory(7)
    sonvik.hf("memdial", 8)
    sonvik.expect_in("02 01 03 01 38", within=30)
    sonvik.expect_out("02 07 00")
    sonvik.expect_no_out(within=0.3)
    sonvik.expect_panel("call", "No Call")


def test_a_library_file_runs_with_its_verdict(sonvik):
    needs_simulated_unit(sonvik)
    result = sonvik.run(os.path.join(LIBRARY, "held_and_resumed.txt"))
    assert result["passed"], result["verdict"]
    assert result["verdict"].startswith("PASS ")


def test_a_wrong_expectation_says_what_was_seen(sonvik):
    sonvik.set_signal(2)
    sonvik.press("SendSignal")
    with pytest.raises(AssertionError, match=r"02 03 00 02 .*SignalStrength 2"):
        sonvik.expect_out("02 03 00 09", within=0.5)
    with pytest.raises(AssertionError, match="not 'Active Call'"):
        sonvik.expect_panel("call", "Active Call", within=0.2)
