/*
 * Converts between control-protocol lines and the program's own values. Incoming, a JSON line is
 * parsed and its id kept as JSON text. The cmd is looked up in kControlCommands and the members
 * are checked against that row. The request then either fills one of the protocol's own kinds or
 * has its parameters rebuilt into a console line for ParseConsoleCommand. Outgoing, every reply
 * and event is an ordered_json dumped on one line, so members keep the order they are written in.
 * The same table lists the commands in the hello event, and HelloDonglePath reads a hello back.
 */
#include "control/control_protocol.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "control/control_endpoint.h"
#include "protocol/report_description.h"

namespace sonvik {

namespace {

using Json = nlohmann::ordered_json;
using Kind = ControlRequest::Kind;

// Every command once: its name, its parameters in the order its console line takes them (a
// trailing ? marks one that may be left out), what it is, and whether it plays the unit.
struct ControlCommandRow {
    std::string_view name;
    std::vector<std::string_view> params;
    Kind kind;
    bool bPlaysUnit;
};

// Order matters twice: find_if takes the first row with a matching name, and the hello event lists
// commands in this order. Parsing here never looks at bPlaysUnit; only the hello event does.
const ControlCommandRow kControlCommands[] = {
    {"press", {"name"}, Kind::Console, false},
    {"set", {"field", "value"}, Kind::Console, false},
    {"check", {"box", "on"}, Kind::Console, false},
    {"panel", {}, Kind::Panel, false},
    {"quit", {}, Kind::Console, false},
    {"in", {"bytes"}, Kind::Console, true},
    {"hf", {"request", "location?"}, Kind::Console, true},
    {"link", {"value"}, Kind::Console, true},
    {"audio", {"value"}, Kind::Console, true},
    {"vr", {"value"}, Kind::Console, true},
    {"unplug", {}, Kind::Console, true},
    {"plug", {}, Kind::Console, true},
    {"namefail", {}, Kind::Console, true},
    {"run", {"file"}, Kind::Run, false},
    {"subscribe", {"events"}, Kind::Subscribe, false},
};

// Text that may come from anywhere (a file name, a product string) is never refused on output.
std::string Dump(const Json& value) {
    // Indent -1 gives one line with no padding, and ensure_ascii false leaves UTF-8 as it is.
    // Invalid UTF-8 becomes U+FFFD instead of throwing, which the default strict handler would do.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A missing member yields a null Json held in a static, so the reference outlives the call.
// nlohmann's find returns end() on a non-object, so calls can chain through a null parent, as
// HelloDonglePath does.
const Json& Member(const Json& object, const std::string& name) {
    static const Json kNone;
    const auto found = object.find(name);
    return found != object.end() ? *found : kNone;
}

// Strips the optional marker, so "location?" gives "location", the key a request uses.
std::string_view ParamName(std::string_view param) {
    return param.ends_with('?') ? param.substr(0, param.size() - 1) : param;
}

// A parameter as its console word: a string with no control character, a whole number, or
// true/false as on/off.
bool ParamText(const Json& value, std::string_view name, std::string& text, std::string& error) {
    // A string is kept as given, spaces included. Only bytes below 0x20 and DEL refuse it, so no
    // tab or line end reaches the console line.
    if (value.is_string()) {
        text = value.get<std::string>();
        if (std::any_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
            error = std::string(name) + " must not hold control characters";
            return false;
        }
        return true;
    }
    // Only non-negative integers pass: -1 and 1.5 are numbers but not unsigned ones, so they fall
    // through to the error.
    if (value.is_number_unsigned()) {
        text = std::to_string(value.get<std::uint64_t>());
        return true;
    }
    if (value.is_boolean()) {
        text = value.get<bool>() ? "on" : "off";
        return true;
    }
    error = std::string(name) + " must be a string, a whole number from 0, or true or false";
    return false;
}

// "bytes" may also be a list of numbers from 0 to 255.
bool BytesText(const Json& value, std::string& text, std::string& error) {
    // A non-array goes through ParamText, so a hex string such as "01 ff" reaches the console line
    // unchanged.
    if (!value.is_array()) {
        return ParamText(value, "bytes", text, error);
    }
    for (const Json& byte : value) {
        if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) {
            error = "bytes must be a list of numbers from 0 to 255, or a string of hex pairs";
            return false;
        }
        char szByte[4];
        // Each byte becomes two lowercase hex digits separated by spaces: [1, 255] gives "01 ff".
        // The check above caps values at 255, so two digits plus NUL fit szByte.
        std::snprintf(szByte, sizeof szByte, "%02x", static_cast<unsigned>(byte.get<unsigned>()));
        text.append(text.empty() ? "" : " ").append(szByte);
    }
    return true;
}

// The error is set first so every early return carries it, and success clears it. Each name sets
// the bit at its index in kControlEventNames, which follows ControlEventKind's order:
// ["in","note"] sets bits 1 and 4, giving 0x12. An empty list gives 0, and a repeated name sets
// the same bit again.
bool ParseEvents(const Json& value, ControlEventMask& events, std::string& error) {
    error = "events must be a list of event names: out, in, panel, dongle, note, scenario, bye";
    if (!value.is_array()) {
        return false;
    }
    events = 0;
    for (const Json& name : value) {
        if (!name.is_string()) {
            return false;
        }
        const auto* pName = std::find(std::begin(kControlEventNames), std::end(kControlEventNames),
                                      name.get<std::string>());
        if (pName == std::end(kControlEventNames)) {
            return false;
        }
        events |= 1U << static_cast<unsigned>(pName - std::begin(kControlEventNames));
    }
    error.clear();
    return true;
}

// The console line that the parameters make, e.g. "check roam on".
bool ConsoleLine(const ControlCommandRow& row, const Json& object, std::string& line,
                 std::string& error) {
    // Parameters are appended in the table's order, not the request's:
    // {"cmd":"set","value":3,"field":"x"} still gives "set x 3". A missing optional one is skipped
    // and the rest still follow.
    line = std::string(row.name);
    for (std::string_view param : row.params) {
        const std::string name(ParamName(param));
        const auto found = object.find(name);
        if (found == object.end()) {
            if (param.ends_with('?')) {
                continue;
            }
            error = std::string(row.name) + " needs " + name;
            return false;
        }
        std::string text;
        // Only bytes may also be a list of numbers; every other parameter goes through ParamText.
        if (!(name == "bytes" ? BytesText(*found, text, error)
                              : ParamText(*found, name, text, error))) {
            return false;
        }
        line.append(" ").append(text);
    }
    return true;
}

// Any member other than id, cmd and the row's parameter names refuses the request, so a misspelt
// parameter is reported rather than ignored. For example, {"cmd":"panel","x":1} gives "panel takes
// no x".
bool CheckMembers(const ControlCommandRow& row, const Json& object, std::string& error) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();  // not a binding: lambdas may not take those yet
        const bool bKnown = key == "id" || key == "cmd" ||
                            std::any_of(row.params.begin(), row.params.end(),
                                        [&](std::string_view p) { return ParamName(p) == key; });
        if (!bKnown) {
            error = std::string(row.name) + " takes no " + key;
            return false;
        }
    }
    return true;
}

// The checks run in order: cmd is present and a string, the name is known, and no member is
// unknown; only then is the kind chosen. request.cmd is set before the lookup, so it is filled
// even for an unknown name.
bool ParseCommandObject(const Json& object, ControlRequest& request, std::string& error) {
    const auto cmd = object.find("cmd");
    if (cmd == object.end() || !cmd->is_string()) {
        error = "a request needs cmd, the command's name";
        return false;
    }
    request.cmd = cmd->get<std::string>();
    const auto* pRow =
        std::find_if(std::begin(kControlCommands), std::end(kControlCommands),
                     [&](const ControlCommandRow& row) { return row.name == request.cmd; });
    if (pRow == std::end(kControlCommands)) {
        error = "unknown command '" + request.cmd + "'";
        return false;
    }
    if (!CheckMembers(*pRow, object, error)) {
        return false;
    }
    request.kind = pRow->kind;
    switch (pRow->kind) {
        case Kind::Panel:
            return true;
        case Kind::Run:
            // A missing file is a null Member, which ParamText refuses. An empty string passes
            // ParamText, so the comma expression sets the error and yields false.
            return ParamText(Member(object, "file"), "file", request.file, error) &&
                   (!request.file.empty() || (error = "run needs a file", false));
        case Kind::Subscribe:
            // A missing events member is null, not an array, so ParseEvents refuses it.
            return ParseEvents(Member(object, "events"), request.events, error);
        case Kind::Console:
            break;
    }
    std::string line;
    // A console command is rebuilt as its console line and parsed by the console's own parser, so
    // both ways of entering a command share one set of rules.
    if (!ConsoleLine(*pRow, object, line, error) ||
        !ParseConsoleCommand(line, request.command, error)) {
        return false;
    }
    // ParamText would turn 5 into "5" and true into "on", so a non-string operator would pass the
    // console parser; this refuses that case for set operator alone.
    if (request.command.kind == ConsoleCommand::Kind::SetText && request.cmd == "set" &&
        Member(object, "field") == "operator" && !Member(object, "value").is_string()) {
        error = "the operator is a string";
        return false;
    }
    return true;
}

}  // namespace

// request is reset so nothing from an earlier call remains, and a trailing CR from a CRLF client
// is dropped. Parsing with exceptions off yields a discarded value for bad JSON. The id is stored
// before the command is checked, so a failed command still has its id for the error reply.
bool ParseControlRequest(std::string_view line, ControlRequest& request, std::string& error) {
    request = ControlRequest{};
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const Json object = Json::parse(line, nullptr, false);
    if (object.is_discarded()) {
        error = "the line is not JSON";
        return false;
    }
    if (!object.is_object()) {
        error = "a request is a JSON object";
        return false;
    }
    if (const auto id = object.find("id"); id != object.end()) {
        if (!id->is_string() && !id->is_number()) {
            error = "id must be a number or a string";
            return false;
        }
        // Kept as JSON text: 7 stays 7 and "a" keeps its quotes, so the reply repeats it exactly.
        request.id = Dump(*id);
    }
    return ParseCommandObject(object, request, error);
}

// id is spliced in as raw JSON text, and members, an object's text, loses its outer braces. For
// example, id 7 with {"passed":true} gives {"id":7,"ok":true,"passed":true}.
std::string ControlOkReply(const std::string& id, const std::string& members) {
    std::string reply = "{\"id\":";
    reply.append(id).append(",\"ok\":true");
    if (!members.empty()) {
        reply.append(",").append(members.substr(1, members.size() - 2));
    }
    return reply.append("}");
}

std::string ControlErrorReply(const std::string& id, std::string_view error) {
    // Without an id there is nothing to repeat, so the error goes out as an event.
    // Dump(Json(error)) quotes and escapes the message.
    if (id.empty()) {
        return Dump(Json{{"event", "error"}, {"error", error}});
    }
    std::string reply = "{\"id\":";
    return reply.append(id).append(",\"error\":").append(Dump(Json(error))).append("}");
}

namespace {

// ids is vendor:product, each as four lowercase hex digits, e.g. 1234:abcd. szIds holds those 9
// characters and the NUL.
Json DongleJson(const DongleListing& dongle) {
    char szIds[16];
    std::snprintf(szIds, sizeof szIds, "%04x:%04x", static_cast<unsigned>(dongle.nVendorId),
                  static_cast<unsigned>(dongle.nProductId));
    return Json{{"path", dongle.path},
                {"ids", szIds},
                {"product", dongle.productName},
                {"serial", dongle.serialNumber},
                {"location", dongle.location}};
}

}  // namespace

// Commands come from the parsing table in its order, each with its params including ? marks. Those
// that play the unit are listed only when simulating. dongle is null when none is known, and
// events lists every name a client may subscribe to.
std::string ControlHelloEvent(std::string_view version, bool bSimulate,
                              const std::optional<DongleListing>& dongle) {
    Json commands = Json::array();
    for (const ControlCommandRow& row : kControlCommands) {
        Json params = Json::array();
        for (std::string_view param : row.params) {
            params.push_back(param);
        }
        if (!row.bPlaysUnit || bSimulate) {
            commands.push_back(Json{{"cmd", row.name}, {"params", params}});
        }
    }
    Json events = Json::array();
    for (std::string_view name : kControlEventNames) {
        events.push_back(name);
    }
    return Dump(Json{{"event", "hello"},
                     {"program", "sonvik"},
                     {"version", version},
                     {"protocol", kControlProtocolVersion},
                     {"simulate", bSimulate},
                     {"dongle", dongle ? DongleJson(*dongle) : Json(nullptr)},
                     {"commands", commands},
                     {"events", events}});
}

// meaning comes from the describer for the direction: host reports for out, dongle reports for in.
std::string ControlReportEvent(bool bOut, double seconds, const DongleReport& report, bool bSent) {
    Json event{{"event", bOut ? "out" : "in"},
               {"time", seconds},
               {"bytes", FormatReportBytes(report)},
               {"meaning", bOut ? DescribeHostReport(report) : DescribeDongleReport(report)}};
    // Only an out event has sent, telling whether the report went to the dongle.
    if (bOut) {
        event["sent"] = bSent;
    }
    return Dump(event);
}

std::string ControlNoteEvent(double seconds, std::string_view text) {
    return Dump(Json{{"event", "note"}, {"time", seconds}, {"text", text}});
}

std::string ControlPanelEvent(std::string_view field, std::string_view text) {
    return Dump(Json{{"event", "panel"}, {"field", field}, {"text", text}});
}

std::string ControlDongleFoundEvent(const DongleListing& dongle) {
    Json event = DongleJson(dongle);
    event["event"] = "dongle";
    event["state"] = "found";
    return Dump(event);
}

std::string ControlDongleGivenUpEvent() {
    return Dump(Json{{"event", "dongle"}, {"state", "given up"}});
}

std::string ControlByeEvent() {
    return Dump(Json{{"event", "bye"}});
}

std::string ControlLostEvent(std::uint64_t nLost) {
    return Dump(Json{{"event", "lost"}, {"count", nLost}});
}

// The note's prefix picks the kind. "scenario a.txt" gives kind file with file "a.txt", 9 being
// the length of "scenario ". A step passes unless " failed: " appears in it, and PASS or FAIL
// gives the verdict. Any other note yields nullopt.
std::optional<std::string> ControlScenarioEvent(double seconds, std::string_view note) {
    Json event{{"event", "scenario"}, {"time", seconds}, {"text", note}};
    if (note.starts_with("scenario ")) {
        event["kind"] = "file";
        event["file"] = note.substr(9);
    } else if (note.starts_with("step ")) {
        event["kind"] = "step";
        event["passed"] = note.find(" failed: ") == std::string_view::npos;
    } else if (note.starts_with("PASS ") || note.starts_with("FAIL ")) {
        event["kind"] = "verdict";
        event["passed"] = note.starts_with("PASS ");
    } else if (note.starts_with("run ended")) {
        event["kind"] = "run";
    } else {
        return std::nullopt;
    }
    return Dump(event);
}

// Json::object() makes an empty list still give "fields":{}, and a repeated name keeps its last
// text. The result is an object's text, the form ControlOkReply's members expects.
std::string ControlPanelMembers(const std::vector<std::pair<std::string, std::string>>& fields) {
    Json object = Json::object();
    for (const auto& [name, text] : fields) {
        object[name] = text;
    }
    return Dump(Json{{"fields", object}});
}

std::string ControlRunMembers(bool bPassed, std::string_view verdict) {
    return Dump(Json{{"passed", bPassed}, {"verdict", verdict}});
}

// Empty when the line is not JSON, is not a hello, or its dongle is null or has no string path.
std::string HelloDonglePath(std::string_view helloLine) {
    const Json hello = Json::parse(helloLine, nullptr, false);
    if (!hello.is_object() || Member(hello, "event") != "hello") {
        return {};
    }
    const Json& path = Member(Member(hello, "dongle"), "path");
    return path.is_string() ? path.get<std::string>() : std::string();
}

}  // namespace sonvik
