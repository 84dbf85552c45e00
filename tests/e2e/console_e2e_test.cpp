// The built program itself, driven through standard input and output as a script drives it:
// call flows as tables of lines, each a command and the lines it must bring, in order.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "program_under_test.h"

namespace sonvik::e2e {
namespace {

struct Step {
    const char* pszSend;
    std::vector<std::string> expected;  // each the whole of the next line of output
};

// The line an output report prints: its leading bytes, the rest zero, and its meaning.
std::string Out(std::string bytes, std::string_view meaning) {
    while (bytes.size() < 19 * 3 - 1) {
        bytes += " 00";
    }
    return "out " + bytes + "  # " + std::string(meaning);
}

const std::string kIncoming =
    Out("02 02 01 81 09 22 31 32 33 34 35 36 37 22", "CallStatus IncomingCall \"1234567\"");
const std::string kWaiting = Out("02 02 04 81 09 22 37 36 35 34 33 32 31 22",
                                 "CallStatus ActiveCallWithWaiting \"7654321\"");
const std::string kNoCall = Out("02 02 00", "CallStatus NoCall");
const std::string kOutgoing = Out("02 02 02", "CallStatus OutgoingCall");
const std::string kActive = Out("02 02 03", "CallStatus ActiveCall");
const std::string kLeaving = Out("02 00 00", "HostPresence leaving");
const std::string kCallListDone = Out("02 08 02", "RequestAccepted call list");
const std::vector<std::string> kPanelIdle = {"panel usb Sonvik Simulated Dongle", "panel state ",
                                             "panel call No Call", "panel audio "};

// The program under test: the Linux one built beside these tests, or the one that
// SONVIK_E2E_PROGRAM names, started by SONVIK_E2E_LAUNCHER if set (sonvik.exe under "wine").
const char* Launcher() {
    return std::getenv("SONVIK_E2E_LAUNCHER");
}

class ConsoleE2e : public ::testing::Test {
  protected:
    void Start(std::vector<std::string> args = {"--simulate", "--console"}) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const char* pszProgram = std::getenv("SONVIK_E2E_PROGRAM");
        std::string program = pszProgram != nullptr ? pszProgram : SONVIK_PROGRAM;
        if (Launcher() != nullptr) {
            args.insert(args.begin(), program);
            program = Launcher();
        }
        m_program = std::make_unique<CProgramUnderTest>(program, args);
    }

    // The synchronisation of a newly opened dongle, with the call state it announces and the
    // indicators as the window shows them at start-up, the first time as every time.
    void ExpectSynchronisation(const std::string& callStatus) {
        ExpectLine(Out("02 00 01", "HostPresence present"));
        ExpectLine(callStatus);
        ExpectLine(Out("02 01 00", "DeviceStateChange (sync)"));
        ExpectLine(Out("02 05 00", "AudioTransfer (sync)"));
        ExpectLine(Out("02 03 00 05", "SignalStrength 5"));
        ExpectLine(Out("02 04 00 05", "BatteryLevel 5"));
        ExpectLine(Out("02 06 00", "NetworkStatus operator \"\""));
        ExpectLine(Out("02 06 01 01", "NetworkStatus available on"));
        ExpectLine(Out("02 06 02", "NetworkStatus roaming off"));
    }

    void ExpectLine(const std::string& expected) {
        const auto line = m_program->ReadLine();
        ASSERT_TRUE(line) << "no line; expected " << expected;
        EXPECT_EQ(*line, expected);
    }

    void Run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.pszSend);
            m_program->Send(step.pszSend);
            for (const std::string& expected : step.expected) {
                ExpectLine(expected);
            }
        }
    }

    // The fields are written once per poll cycle, so they may lag a command by up to a cycle:
    // asks again until they read as expected.
    void ExpectPanelSoon(const std::vector<std::string>& expected) {
        std::vector<std::string> lines;
        for (int nTry = 0; nTry < 40; ++nTry) {
            m_program->Send("panel");
            lines.clear();
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const auto line = m_program->ReadLine();
                ASSERT_TRUE(line);
                lines.push_back(*line);
            }
            if (lines == expected) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "the panel still reads " << lines.at(0) << " / " << lines.at(2);
    }

    void Quit() {
        Run({{"quit", {kLeaving}}});
        EXPECT_EQ(m_program->WaitForExit(std::chrono::seconds(5)), 0);
    }

    std::unique_ptr<CProgramUnderTest> m_program;
};

TEST_F(ConsoleE2e, ACallWithWaitingAndHold) {
    Start();
    ExpectSynchronisation(kNoCall);
    Run({
        {"press PlaceIncomingCall", {kIncoming}},
        {"hf answer", {kActive}},
        {"press HoldCall", {Out("02 02 06", "CallStatus HeldCall")}},
        {"hf clcc", {Out("02 09 00 01 01 01", "CallListEntry 1 incoming status 1"), kCallListDone}},
        {"press HoldCall", {kActive}},
        {"press PlaceIncomingCall", {kWaiting}},
        {"hf clcc",
         {Out("02 09 00 01 01 04", "CallListEntry 1 incoming status 4"),
          Out("02 09 00 02 01 00", "CallListEntry 2 incoming status 0"), kCallListDone}},
        {"press AnswerCall", {Out("02 02 05", "CallStatus ActiveCallWithHeld")}},
        {"hf clcc",
         {Out("02 09 00 01 01 01", "CallListEntry 1 incoming status 1"),
          Out("02 09 00 02 01 00", "CallListEntry 2 incoming status 0"), kCallListDone}},
        {"hf hangup",
         {Out("02 02 01 81 09 22 37 36 35 34 33 32 31 22",
              "CallStatus IncomingCall \"7654321\"")}},  // the waiting number
        {"press EndCall", {kNoCall}},
        {"hf clcc", {kCallListDone}},
    });
    ExpectPanelSoon(kPanelIdle);
    Quit();
}

TEST_F(ConsoleE2e, TheHandsFreeUnitsRequests) {
    Start();
    ExpectSynchronisation(kNoCall);
    Run({
        {"set memory 7", {}},
        {"hf memdial 007", {Out("02 08 00", "RequestAccepted memory dial"), kOutgoing}},
        {"hf dial", {}},  // during a call: no answer at all
        {"hf hangup", {kNoCall}},
        {"hf memdial 8", {Out("02 07 00", "RequestRejected memory dial")}},
        {"check lastdial off", {}},
        {"hf redial", {Out("02 07 01", "RequestRejected last number redial")}},
        {"check lastdial on", {}},
        {"hf redial", {Out("02 08 01", "RequestAccepted last number redial"), kOutgoing}},
        {"hf hangup", {kNoCall}},
        {"hf dial", {kOutgoing}},
        {"press AnswerCall", {kActive}},
        {"hf clcc", {Out("02 09 00 01 01 00", "CallListEntry 1 incoming status 0"), kCallListDone}},
        {"set operator Vexmor Mobile", {}},
        {"press SendNetwork",
         {Out("02 06 00 09 56 65 78 6d 6f 72 20 4d 6f", "NetworkStatus operator \"Vexmor Mo\"")}},
        {"set signal 300", {}},
        {"press SendSignal", {Out("02 03 00 2c", "SignalStrength 44")}},
        {"check vr on", {}},
        {"press ToggleRoam",
         {Out("02 06 02 01", "NetworkStatus roaming on")}},  // a click toggles the box first
        {"press ToggleVoiceRecognition", {Out("02 0a 00", "VoiceRecognition off")}},
        {"link 4", {}},
        {"vr 1", {}},
        {"audio 2", {}},
    });
    // The reports are handled in order, so the audio field showing the last one means the
    // voice recognition report before it has checked the box.
    ExpectPanelSoon({"panel usb Sonvik Simulated Dongle", "panel state Connected",
                     "panel call Active Call", "panel audio Connected"});
    Run({{"press ToggleVoiceRecognition",
          {Out("02 0a 00", "VoiceRecognition off")}}});  // the report checked it again
    Quit();
}

// A session recorded with --record and run again with --run: the steps, the reports and the
// unit's answer are in the file, and it passes. The file is named relative to the working
// folder, which sonvik.exe under Wine shares.
TEST_F(ConsoleE2e, ASessionRecordedThroughTheConsolePassesWhenRunAgain) {
    const std::string recorded = "sonvik_e2e_recorded.txt";
    std::remove(recorded.c_str());
    Start({"--simulate", "--console", "--record", recorded});
    ExpectSynchronisation(kNoCall);
    Run({
        {"set operator Nordtel", {}},
        {"press SendNetwork",
         {Out("02 06 00 07 4e 6f 72 64 74 65 6c", "NetworkStatus operator \"Nordtel\"")}},
        {"press PlaceIncomingCall", {kIncoming}},
        {"hf answer", {kActive}},
        {"press EndCall", {kNoCall}},
    });
    Quit();
    std::ifstream file(recorded);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text.find("set operator Nordtel\npress SendNetwork\nexpect out 02 06 00 07 4e 6f "
                        "72 64 74 65 6c\npress PlaceIncomingCall\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nhf answer\nexpect in 02 01 within 30000\nexpect out 02 02 03\n"),
              std::string::npos)
        << text;

    Start({"--simulate", "--run", recorded});
    EXPECT_EQ(m_program->ReadLine(std::chrono::seconds(30)), "PASS " + recorded);
    EXPECT_EQ(m_program->WaitForExit(std::chrono::seconds(30)), 0);
    std::remove(recorded.c_str());
}

TEST_F(ConsoleE2e, UnplugAndReplugReannounceTheCall) {
    Start();
    ExpectSynchronisation(kNoCall);
    Run({
        {"press PlaceOutgoingCall", {kOutgoing}},
        {"namefail", {}},
        {"press EnterDfu",
         {Out("02 01 01", "DeviceStateChange DFU")}},  // one failed name read changes nothing
        {"unplug", {}},
        {"press EndCall", {}},  // reaches no dongle, but the phone moves
        {"in 02 01 00", {"error the simulated dongle is not open"}},
        {"plug", {}},
    });
    // Found again: the synchronisation tells it the call ended while it was away.
    ExpectSynchronisation(kNoCall);
    Quit();
}

TEST_F(ConsoleE2e, MalformedCommandsAreRefusedAndChangeNothing) {
    Start();
    ExpectSynchronisation(kNoCall);
    Run({
        {"frobnicate", {"error unknown command 'frobnicate'"}},
        {"press Nothing", {"error press takes one request name, such as PlaceIncomingCall"}},
        {"press", {"error press takes one request name, such as PlaceIncomingCall"}},
        {"set signal x1", {"error the signal field takes digits only"}},
        {"set colour 5",
         {"error set takes signal, battery or memory and a number, or operator and a name"}},
        {"check roam maybe", {"error check takes available, roam, lastdial or vr, and on or off"}},
        {"in", {"error in takes up to 19 bytes of two hex digits each"}},
        {"in 2", {"error in takes up to 19 bytes of two hex digits each"}},
        {"in zz", {"error in takes up to 19 bytes of two hex digits each"}},
        {"in 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         {"error in takes up to 19 bytes of two hex digits each"}},
        {"hf", {"error hf takes answer, hangup, dial, redial, clcc or memdial DIGITS"}},
        {"hf memdial", {"error only memdial takes a location, and it takes one"}},
        {"hf answer now", {"error only memdial takes a location, and it takes one"}},
        {"link 256", {"error link, audio and vr take one number from 0 to 255"}},
        {"audio -1", {"error link, audio and vr take one number from 0 to 255"}},
        {"in 02 01 05", {kCallListDone}},  // short reports fill with zeros
        {"press EnterDfu", {Out("02 01 01", "DeviceStateChange DFU")}},
    });
    ExpectPanelSoon(kPanelIdle);  // nothing above changed the phone
    Quit();
}

TEST_F(ConsoleE2e, WithoutTheSimulatedDongleTheHandsFreeSideIsRefused) {
    Start({"--console", "--vid", "0xFFFE", "--pid", "0xFFFE"});
    Run({
        {"hf answer", {"error the hands-free side needs --simulate"}},
        {"unplug", {"error the hands-free side needs --simulate"}},
    });
    ExpectPanelSoon({"panel usb *** Searching for USB Device ***", "panel state ",
                     "panel call No Call", "panel audio "});
    m_program->Send("quit");
    EXPECT_EQ(m_program->WaitForExit(std::chrono::seconds(5)), 0);
}

TEST_F(ConsoleE2e, EndOfInputDoesNotEndTheProgram) {
    Start();
    ExpectSynchronisation(kNoCall);
    m_program->CloseInput();
    EXPECT_FALSE(m_program->WaitForExit(std::chrono::milliseconds(1500)));
}

TEST_F(ConsoleE2e, AMalformedIdIsAnErrorNotASilentDefault) {
    Start({"--simulate", "--vid", "0x1FFFF"});
    EXPECT_EQ(m_program->WaitForExit(std::chrono::seconds(5)), 2);
}

// Ending the program from outside, as a terminal's Ctrl+C or a service manager does, must end
// it as the close box does: the dongle hears the host leave, and the exit is clean.
TEST_F(ConsoleE2e, TermAndIntSignalsEndTheProgramAsTheCloseBoxDoes) {
    if (Launcher() != nullptr) {
        GTEST_SKIP() << "POSIX signals reach the launcher, not a Windows program";
    }
    for (const int nSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(nSignal);
        Start();
        ExpectSynchronisation(kNoCall);
        m_program->Signal(nSignal);
        ExpectLine(kLeaving);
        EXPECT_EQ(m_program->WaitForExit(std::chrono::seconds(5)), 0);
    }
}

}  // namespace
}  // namespace sonvik::e2e
