// The control protocol in-process: requests to console commands, replies, events, and the
// bounded outboxes, on a panel that records what it was asked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "control/control_hub.h"
#include "control/stream_carrier.h"
#include "panel/panel_layout.h"
#include "support/recording_console_panel.h"

namespace sonvik {
namespace {

using Json = nlohmann::json;
using test::RecordingConsolePanel;

// Drains everything the client has queued and parses each newline-ended line as one JSON value, in
// the order sent, so a test can index the replies and events by position.
std::vector<Json> TakeLines(CControlClient& client) {
    std::string out;
    client.TakeOutput(out);
    std::vector<Json> lines;
    for (std::size_t nAt = 0; nAt < out.size();) {
        const std::size_t nEnd = out.find('\n', nAt);
        lines.push_back(Json::parse(out.substr(nAt, nEnd - nAt)));
        nAt = nEnd + 1;
    }
    return lines;
}

// Each case pairs a control request with the console line it stands for. Both are parsed, and the
// resulting commands are compared field by field. This shows that numbers and digit strings
// ("value":3, "value":"4"), true and "off", and hex text and byte arrays all reduce to the same
// console command. The id is not part of the command.
TEST(ControlProtocol, RequestsBecomeTheConsoleCommandsTheyName) {
    const std::pair<std::string_view, std::string_view> kCases[] = {
        {R"({"cmd":"press","name":"PlaceIncomingCall"})", "press PlaceIncomingCall"},
        {R"({"cmd":"set","field":"signal","value":3})", "set signal 3"},
        {R"({"cmd":"set","field":"signal","value":"4"})", "set signal 4"},
        {R"({"cmd":"set","field":"operator","value":"Tele Sonvik"})", "set operator Tele Sonvik"},
        {R"({"cmd":"check","box":"roam","on":true})", "check roam on"},
        {R"({"cmd":"check","box":"vr","on":"off"})", "check vr off"},
        {R"({"cmd":"in","bytes":"02 01 00"})", "in 02 01 00"},
        {R"({"cmd":"in","bytes":[2,9,255]})", "in 02 09 ff"},
        {R"({"cmd":"hf","request":"memdial","location":"12"})", "hf memdial 12"},
        {R"({"cmd":"hf","request":"answer"})", "hf answer"},
        {R"({"cmd":"link","value":4})", "link 4"},
        {R"({"id":"a","cmd":"unplug"})", "unplug"},
        {R"({"cmd":"quit"})", "quit"},
    };
    for (const auto& [line, consoleLine] : kCases) {
        ControlRequest request;
        std::string error;
        ASSERT_TRUE(ParseControlRequest(line, request, error)) << line << ": " << error;
        ConsoleCommand expected;
        ASSERT_TRUE(ParseConsoleCommand(consoleLine, expected, error)) << consoleLine;
        EXPECT_EQ(request.command.kind, expected.kind) << line;
        EXPECT_EQ(request.command.nControlId, expected.nControlId) << line;
        EXPECT_EQ(request.command.text, expected.text) << line;
        EXPECT_EQ(request.command.bChecked, expected.bChecked) << line;
        EXPECT_EQ(request.command.report, expected.report) << line;
    }
}

// Each case holds a line, a fragment its error must contain, and the id the request keeps. The id
// is read before the later checks fail, so a refusal can still carry it. It stays empty when the
// line is not JSON, is not an object, or has an id of the wrong type. The id is kept as its JSON
// text: the string x is kept with its quotes, and 7 as 7.
TEST(ControlProtocol, BadLinesAreRefusedWithTheirReasonAndTheirId) {
    const std::tuple<std::string_view, std::string_view, std::string_view> kCases[] = {
        {"press PlaceIncomingCall", "not JSON", ""},
        {R"([1,2])", "a JSON object", ""},
        {R"({"id":1,"cmd":"press","name":"PlaceIncomingCall")", "not JSON", ""},
        {R"({"id":{"a":1},"cmd":"panel"})", "id must be", ""},
        {R"({"id":7})", "needs cmd", "7"},
        {R"({"id":"x","cmd":"frob"})", "unknown command 'frob'", "\"x\""},
        {R"({"id":2,"cmd":"press"})", "press needs name", "2"},
        {R"({"id":2,"cmd":"press","name":"NoSuchRequest"})", "press takes one", "2"},
        {R"({"id":2,"cmd":"press","nmae":"PlaceIncomingCall"})", "press takes no nmae", "2"},
        {R"({"id":3,"cmd":"set","field":"operator","value":"a\nset signal 1"})",
         "control characters", "3"},
        {R"({"id":3,"cmd":"set","field":"operator","value":5})", "the operator is a string", "3"},
        {R"({"id":3,"cmd":"set","field":"signal","value":-1})", "whole number", "3"},
        {R"({"id":3,"cmd":"set","field":"signal","value":2.5})", "whole number", "3"},
        {R"({"id":4,"cmd":"in","bytes":[2,256]})", "from 0 to 255", "4"},
        {R"({"id":4,"cmd":"link","value":"4 5"})", "one number", "4"},
        {R"({"id":5,"cmd":"subscribe","events":["out","sparks"]})", "event names", "5"},
        {R"({"id":6,"cmd":"run","file":""})", "run needs a file", "6"},
    };
    for (const auto& [line, reason, id] : kCases) {
        ControlRequest request;
        std::string error;
        EXPECT_FALSE(ParseControlRequest(line, request, error)) << line;
        EXPECT_NE(error.find(reason), std::string::npos) << line << ": " << error;
        EXPECT_EQ(request.id, id) << line;
    }
}

class ControlHubTest : public ::testing::Test {
  protected:
    RecordingConsolePanel m_panel;
    // Version 9.9.9 is what the hello reports. Attaching queues this client's hello at once, so
    // tests that don't check it drain it first.
    CControlHub m_hub{{m_panel, nullptr, nullptr, "9.9.9"}};
    std::shared_ptr<CControlClient> m_pClient = m_hub.Attach({});
};

// The hello's dongle is null because none has been found yet. Of the seven input lines, the blank
// one yields nothing. The battery request has no id: it still runs, but its success gets no reply
// line. The unknown command has no id, so its error goes out as an error event. The binary line
// gets a not-JSON error. That leaves five lines in all.
TEST_F(ControlHubTest, EveryRequestGetsOneReplyWithItsIdAndErrorsChangeNothing) {
    const std::vector<Json> hello = TakeLines(*m_pClient);
    ASSERT_EQ(hello.size(), 1U);
    EXPECT_EQ(hello[0]["event"], "hello");
    EXPECT_EQ(hello[0]["version"], "9.9.9");
    EXPECT_TRUE(hello[0]["dongle"].is_null());

    m_pClient->m_lines = {};
    m_hub.HandleInput(m_pClient,
                      "{\"id\":1,\"cmd\":\"set\",\"field\":\"signal\",\"value\":3}\n"
                      "\n"
                      "{\"cmd\":\"set\",\"field\":\"battery\",\"value\":2}\n"
                      "{\"cmd\":\"frob\"}\n"
                      "{\"id\":2,\"cmd\":\"hf\",\"request\":\"answer\"}\n"
                      "\x01\xff\x80 binary\n"
                      "{\"id\":3,\"cmd\":\"panel\"}");
    // Empty input marks the end, so the panel request, which has no line end, is handled now. Its
    // fields come back in the reply.
    m_hub.HandleInput(m_pClient, {});  // the last line, without its line end
    const std::vector<Json> lines = TakeLines(*m_pClient);
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0], Json::parse(R"({"id":1,"ok":true})"));
    EXPECT_EQ(lines[1], Json::parse(R"({"event":"error","error":"unknown command 'frob'"})"));
    EXPECT_EQ(lines[2], Json::parse(R"({"id":2,"error":"the hands-free side needs --simulate"})"));
    EXPECT_EQ(lines[3]["error"], "the line is not JSON");
    EXPECT_EQ(lines[4]["id"], 3);
    EXPECT_EQ(lines[4]["fields"]["call"], "");
    EXPECT_EQ(m_panel.m_texts[IDC_SIGNAL], u"3");
    EXPECT_EQ(m_panel.m_texts[IDC_BATTERY], u"2");
}

TEST_F(ControlHubTest, AnOverlongLineIsOneErrorAndTheNextLineIsServed) {
    TakeLines(*m_pClient);
    // Ten times the line limit, fed in 1000-byte pieces with no line end, must give a single
    // error. The newline that follows ends the dropped line, so the request after it is served as
    // usual.
    const std::string overlong(10 * CLineSplitter::kMaxLineLength, '{');
    for (std::size_t i = 0; i < overlong.size(); i += 1000) {
        m_hub.HandleInput(m_pClient, std::string_view(overlong).substr(i, 1000));
    }
    m_hub.HandleInput(m_pClient, "\n{\"id\":9,\"cmd\":\"panel\"}\n");
    const std::vector<Json> lines = TakeLines(*m_pClient);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0]["error"].get<std::string>().find("longer than"), std::string::npos);
    EXPECT_EQ(lines[1]["id"], 9);
}

TEST_F(ControlHubTest, EventsGoOutAsSubscribedAndAFieldOnlyWhenItChanges) {
    TakeLines(*m_pClient);
    // The report starts zeroed and is then set to 02 01. The hub names it DeviceStateChange (sync)
    // and shows all 19 bytes as hex.
    DongleReport report{};
    report[0] = 2;
    report[1] = 1;
    m_hub.OnOutputReport(report, false);
    m_hub.OnInputReport(report);
    // The same field shown twice gives one panel event. The signal field gives none.
    m_hub.OnFieldShown(IDC_CALL_STATE, u"Active Call");
    m_hub.OnFieldShown(IDC_CALL_STATE, u"Active Call");
    m_hub.OnFieldShown(IDC_SIGNAL, u"3");  // no field an event names
    // A note reporting a failed step goes out with kind step and passed false. The plain note that
    // follows stays a note event.
    m_hub.OnNote("step 4 failed: no such report");
    m_hub.OnNote("dongle closed for a fresh start");
    DongleListing dongle;
    dongle.path = "/dev/hidraw3";
    dongle.serialNumber = "A1";
    m_hub.OnDongleFound(dongle);
    std::vector<Json> lines = TakeLines(*m_pClient);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[0]["event"], "out");
    EXPECT_EQ(lines[0]["sent"], false);
    EXPECT_EQ(lines[0]["meaning"], "DeviceStateChange (sync)");
    EXPECT_EQ(lines[1]["event"], "in");
    EXPECT_EQ(lines[1]["bytes"], "02 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(lines[2], Json::parse(R"({"event":"panel","field":"call","text":"Active Call"})"));
    EXPECT_EQ(lines[3]["kind"], "step");
    EXPECT_EQ(lines[3]["passed"], false);
    EXPECT_EQ(lines[4]["event"], "note");
    EXPECT_EQ(lines[5]["serial"], "A1");
    // A later client's hello names the dongle.
    EXPECT_EQ(TakeLines(*m_hub.Attach({}))[0]["dongle"]["path"], "/dev/hidraw3");

    // After subscribing to in alone, the subscribe reply still arrives, because replies are not
    // filtered. Only the input report follows it: the output report and the dongle given up are
    // dropped.
    m_hub.HandleLine(m_pClient, R"({"id":1,"cmd":"subscribe","events":["in"]})");
    m_hub.OnOutputReport(report, true);
    m_hub.OnInputReport(report);
    m_hub.OnDongleGivenUp();
    lines = TakeLines(*m_pClient);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0]["id"], 1);
    EXPECT_EQ(lines[1]["event"], "in");
}

// Close queues a bye after everything else and drops every client. TakeOutput returns false to say
// the client should be closed once this output is written. A later note reaches nobody.
TEST_F(ControlHubTest, AClosedHubSaysByeLastAndGreetsLateComersWithIt) {
    m_hub.Close();
    std::string out;
    EXPECT_FALSE(m_pClient->TakeOutput(out));  // to be closed once this is written
    EXPECT_TRUE(out.ends_with("{\"event\":\"bye\"}\n")) << out;
    m_hub.OnNote("after the end");
    out.clear();
    m_pClient->TakeOutput(out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(m_hub.ClientCount(), 0U);
}

// A harness that stops reading holds up nobody: its events are counted, and it is told how many
// went when it reads again. One that only asks and never reads is cut off.
TEST(ControlClient, ALaggingClientIsToldWhatItLostAndOneThatNeverReadsIsCutOff) {
    CControlClient client({});
    const std::string event(1000, 'e');
    // nFit is how many 1000-byte events, each with its newline, fit in the event bound. Pushing
    // 250 more forces at least that many to be counted as lost rather than kept.
    const std::size_t nFit = CControlClient::kMaxEventBytes / (event.size() + 1);
    for (std::size_t i = 0; i < nFit + 250; ++i) {
        client.PushEvent(ControlEventKind::Note, event);
    }
    const std::uint64_t nLost = client.LostEvents();
    std::string out;
    EXPECT_TRUE(client.TakeOutput(out));
    // Told as soon as it has room again, after what it kept.
    const std::string lostLine = "{\"event\":\"lost\",\"count\":" + std::to_string(nLost) + "}\n";
    ASSERT_TRUE(out.ends_with(lostLine));
    // Every line is a kept event except the final lost line, hence the minus one.
    const auto nKept = static_cast<std::uint64_t>(std::count(out.begin(), out.end(), '\n')) - 1;
    EXPECT_EQ(nKept + nLost, nFit + 250);  // every event kept or counted
    EXPECT_GE(nLost, 250U);
    EXPECT_LE(out.size() - lostLine.size(), CControlClient::kMaxEventBytes);
    out.clear();
    // Once the loss has been told, the count starts over: the next drain holds only the new event
    // and no lost line.
    client.PushEvent(ControlEventKind::Note, "{}");
    client.TakeOutput(out);
    EXPECT_EQ(out, "{}\n");

    // Twenty unread 1 MiB replies make TakeOutput return false with nothing to write. A client
    // that only pushes requests and never reads is cut off.
    const std::string reply(1 << 20, 'r');
    for (int i = 0; i < 20; ++i) {
        client.PushAlways(reply);
    }
    out.clear();
    EXPECT_FALSE(client.TakeOutput(out));
    EXPECT_TRUE(out.empty());
}

// Records the path and the end callback, and returns m_refusal from RunScenario. Empty means the
// run was taken on, and any other text is the refusal.
class FakeRunner : public IControlRunner {
  public:
    std::string RunScenario(const std::string& path, Ended onEnded) override {
        m_path = path;
        m_onEnded = std::move(onEnded);
        return m_refusal;
    }
    std::string m_path;
    std::string m_refusal;
    Ended m_onEnded;
};

// A run request gets no reply until the runner calls its end callback. In the cases here, an end
// code of 1 yields an ok reply with passed false and the verdict. An end code of 2 yields an error
// carrying the text.
TEST(ControlHub, ARunIsAnsweredWithItsVerdictWhenItEnds) {
    RecordingConsolePanel panel;
    FakeRunner runner;
    CControlHub hub({panel, nullptr, &runner, "1"});
    auto pClient = hub.Attach({});
    TakeLines(*pClient);
    hub.HandleLine(pClient, R"({"id":1,"cmd":"run","file":"a b.txt"})");
    EXPECT_EQ(runner.m_path, "a b.txt");
    EXPECT_TRUE(TakeLines(*pClient).empty());  // not before it ends
    runner.m_onEnded(1, "FAIL a b.txt:3: no report");
    EXPECT_EQ(
        TakeLines(*pClient)[0],
        Json::parse(R"({"id":1,"ok":true,"passed":false,"verdict":"FAIL a b.txt:3: no report"})"));
    hub.HandleLine(pClient, R"({"id":2,"cmd":"run","file":"bad.txt"})");
    runner.m_onEnded(2, "bad.txt:1: unknown step");
    EXPECT_EQ(TakeLines(*pClient)[0]["error"], "bad.txt:1: unknown step");
    runner.m_refusal = "a run is already going on";
    // A non-empty refusal is answered at once as an error, without waiting for any end.
    hub.HandleLine(pClient, R"({"id":3,"cmd":"run","file":"c.txt"})");
    EXPECT_EQ(TakeLines(*pClient)[0]["error"], "a run is already going on");
    // A client gone before its verdict is not told, and nothing breaks.
    runner.m_refusal.clear();
    // The client is detached and released before the run ends. The stored callback is then called,
    // and it must reach no one and touch nothing freed.
    hub.HandleLine(pClient, R"({"id":4,"cmd":"run","file":"d.txt"})");
    hub.Detach(pClient);
    pClient.reset();
    runner.m_onEnded(0, "PASS d.txt");
}

// Each line the carrier writes goes through the writer given here, which adds the newline. The end
// handler runs only when the input ends.
TEST(StreamControlCarrier, HelloFirstByeLastAndTheEndOfInputEndsTheProgram) {
    RecordingConsolePanel panel;
    CControlHub hub({panel, nullptr, nullptr, "1"});
    std::mutex mutex;
    std::string written;
    bool bEnded = false;
    {
        CStreamControlCarrier carrier(
            hub,
            [&](std::string_view text) {
                std::lock_guard lock(mutex);
                written.append(text).append("\n");
            },
            [&] { bEnded = true; });
        // The second request is cut between two pieces and must be joined before it is handled.
        carrier.OnInput("{\"id\":1,\"cmd\":\"panel\"}\n{\"id\":2,\"cmd\":\"pa");
        EXPECT_FALSE(bEnded);
        carrier.OnInput("nel\"}");
        // Empty input is the end of input: the pending second request is answered first, then the
        // end handler runs.
        carrier.OnInput({});
        EXPECT_TRUE(bEnded);
        // Closed while the carrier still exists, so the bye is written through its writer as the
        // last of the four lines.
        hub.Close();
    }
    std::vector<Json> lines;
    for (std::size_t nAt = 0; nAt < written.size();) {
        const std::size_t nEnd = written.find('\n', nAt);
        lines.push_back(Json::parse(written.substr(nAt, nEnd - nAt)));
        nAt = nEnd + 1;
    }
    ASSERT_EQ(lines.size(), 4U) << written;
    EXPECT_EQ(lines[0]["event"], "hello");
    EXPECT_EQ(lines[1]["id"], 1);
    EXPECT_EQ(lines[2]["id"], 2);
    EXPECT_EQ(lines[3]["event"], "bye");
}

}  // namespace
}  // namespace sonvik
