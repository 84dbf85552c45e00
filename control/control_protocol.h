#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_command.h"
#include "hid/dongle_listing.h"

namespace sonvik {

// The control protocol: one JSON object per line, both ways. A harness sends requests, each
// with an id that its one reply repeats; the program sends events as things happen.
inline constexpr int kControlProtocolVersion = 1;

// What a client may subscribe to. hello, lost and error are always sent.
enum class ControlEventKind : std::uint8_t { Out, In, Panel, Dongle, Note, Scenario, Bye };
inline constexpr std::string_view kControlEventNames[] = {"out",  "in",       "panel", "dongle",
                                                          "note", "scenario", "bye"};
using ControlEventMask = std::uint32_t;
inline constexpr ControlEventMask kAllControlEvents = (1U << std::size(kControlEventNames)) - 1;
constexpr ControlEventMask EventBit(ControlEventKind kind) {
    return 1U << static_cast<unsigned>(kind);
}

// A request understood: a console command, or one of the protocol's own.
struct ControlRequest {
    enum class Kind { Console, Panel, Run, Subscribe };
    std::string id;  // the id as JSON text, to be repeated as it came; empty when none
    std::string cmd;
    Kind kind = Kind::Console;
    ConsoleCommand command;       // Console
    std::string file;             // Run
    ControlEventMask events = 0;  // Subscribe
};

// The request a line holds, or false with why (request.id is kept when the line had one, so
// that the error can be its reply).
bool ParseControlRequest(std::string_view line, ControlRequest& request, std::string& error);

// The replies to a request: success (with more members, a JSON object's text, or empty), or the
// error. A request without an id gets an error event instead, and nothing on success.
std::string ControlOkReply(const std::string& id, const std::string& members = {});
std::string ControlErrorReply(const std::string& id, std::string_view error);

// The first line a client gets: the versions, the dongle (none yet: nullopt) and the commands.
std::string ControlHelloEvent(std::string_view version, bool bSimulate,
                              const std::optional<DongleListing>& dongle);

// The events, each a line without its line end. Times are seconds since the program started.
std::string ControlReportEvent(bool bOut, double seconds, const DongleReport& report, bool bSent);
std::string ControlNoteEvent(double seconds, std::string_view text);
std::string ControlPanelEvent(std::string_view field, std::string_view text);
std::string ControlDongleFoundEvent(const DongleListing& dongle);
std::string ControlDongleGivenUpEvent();
std::string ControlByeEvent();
std::string ControlLostEvent(std::uint64_t nLost);
// A scenario note (a file begun, a step's verdict, a file's verdict) as its event, or nullopt
// for any other note.
std::optional<std::string> ControlScenarioEvent(double seconds, std::string_view note);

// The members of the panel reply: "fields":{"usb":...,"state":...,"call":...,"audio":...}.
std::string ControlPanelMembers(const std::vector<std::pair<std::string, std::string>>& fields);
// The members of a run's reply.
std::string ControlRunMembers(bool bPassed, std::string_view verdict);

}  // namespace sonvik
