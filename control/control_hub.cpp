/*
 * Sits between the program and its control-protocol clients. Trace and panel callbacks become
 * event lines, published to every client subscribed to their kind. Each client's input is cut into
 * lines, parsed into requests and carried out. The client list, cached field texts and the current
 * dongle sit under m_mutex, and client methods are often called with it held, so the lock order is
 * hub then client. Console requests share one CConsole, one at a time under m_executeMutex, while
 * scenario runs answer later from the runner's thread.
 */
#include "control/control_hub.h"

#include <algorithm>
#include <chrono>

#include "common/utf8_text.h"
#include "panel/panel_fields.h"
#include "session/trace_files.h"

namespace sonvik {

double ControlEventSeconds() {
    return std::chrono::duration<double>(ProgramClock::now() - ProgramStartTime()).count();
}

// m_parts is declared before m_console, so the panel reference is ready when the console is built;
// the console's text callback discards whatever it is given.
CControlHub::CControlHub(Parts parts)
    : m_parts(std::move(parts)),
      m_console(m_parts.panel, m_parts.pSimulated, [](std::string_view) {}) {}

CControlHub::~CControlHub() = default;

// Hello is pushed under m_mutex before the client joins the list, so no published event can reach
// it first. After Close the client is still returned, but it gets hello then bye and no place in
// the list.
std::shared_ptr<CControlClient> CControlHub::Attach(CControlClient::Wake wake) {
    auto pClient = std::make_shared<CControlClient>(std::move(wake));
    std::lock_guard lock(m_mutex);
    pClient->PushAlways(
        ControlHelloEvent(m_parts.version, m_parts.pSimulated != nullptr, m_dongle));
    if (m_bClosed) {
        pClient->PushLast(ControlByeEvent());
    } else {
        m_clients.push_back(pClient);
    }
    return pClient;
}

void CControlHub::Detach(const std::shared_ptr<CControlClient>& pClient) {
    std::lock_guard lock(m_mutex);
    // Removes by pointer; a client not in the list changes nothing.
    std::erase(m_clients, pClient);
}

std::size_t CControlHub::ClientCount() const {
    std::lock_guard lock(m_mutex);
    return m_clients.size();
}

// Setting m_bClosed makes every later Attach answer bye at once. Clearing the list drops only the
// hub's references; carriers keep theirs until they take the bye.
void CControlHub::Close() {
    std::lock_guard lock(m_mutex);
    m_bClosed = true;
    for (const auto& pClient : m_clients) {
        pClient->PushLast(ControlByeEvent());
    }
    m_clients.clear();
}

void CControlHub::HandleInput(const std::shared_ptr<CControlClient>& pClient,
                              std::string_view piece) {
    const auto handle = [&](std::string_view line) { HandleLine(pClient, line); };
    // An empty piece marks the end of the stream and hands on a last line that had no line end.
    if (piece.empty()) {
        pClient->m_lines.Finish(handle);
        return;
    }
    // An overlong line gets an error reply with an empty id, since no request was read from it.
    pClient->m_lines.Feed(piece, handle, [&] {
        pClient->PushAlways(ControlErrorReply(
            {}, "a line is longer than " + std::to_string(CLineSplitter::kMaxLineLength) +
                    " bytes; it was dropped"));
    });
}

void CControlHub::HandleLine(const std::shared_ptr<CControlClient>& pClient,
                             std::string_view line) {
    // Lines of only spaces, tabs or carriage returns get no reply at all.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) {
        return;  // a blank line between requests is no request
    }
    ControlRequest request;
    std::string error;
    if (!ParseControlRequest(line, request, error)) {
        pClient->PushAlways(ControlErrorReply(request.id, error));
        return;
    }
    Execute(pClient, request);
}

void CControlHub::Execute(const std::shared_ptr<CControlClient>& pClient,
                          const ControlRequest& request) {
    std::string error;
    std::string members;
    switch (request.kind) {
        case ControlRequest::Kind::Run:
            return Run(pClient, request);
        case ControlRequest::Kind::Subscribe:
            // Replaces the client's whole event mask.
            pClient->SetEvents(request.events);
            break;
        case ControlRequest::Kind::Panel:
            members = PanelMembers();
            break;
        case ControlRequest::Kind::Console: {
            // Console commands from every client share one CConsole, so they run one at a time;
            // run and panel requests do not take this lock.
            std::lock_guard lock(m_executeMutex);
            if (!m_console.Execute(request.command, error)) {
                pClient->PushAlways(ControlErrorReply(request.id, error));
                return;
            }
            break;
        }
    }
    // A request without an id gets no ok reply, though its errors are still sent.
    if (!request.id.empty()) {
        pClient->PushAlways(ControlOkReply(request.id, members));
    }
}

void CControlHub::Run(const std::shared_ptr<CControlClient>& pClient,
                      const ControlRequest& request) {
    if (m_parts.pRunner == nullptr) {
        pClient->PushAlways(ControlErrorReply(request.id, "scenario files cannot run here"));
        return;
    }
    // The callback holds only a weak reference, so a client that has gone is not kept alive and
    // its late verdict is dropped.
    std::weak_ptr<CControlClient> weakClient = pClient;
    const std::string id = request.id;
    const std::string error = m_parts.pRunner->RunScenario(
        request.file, [weakClient, id](int nExit, const std::string& verdict) {
            const auto pWaiting = weakClient.lock();
            if (pWaiting == nullptr) {
                return;
            }
            // Exit 0 and 1 are finished runs, passed or failed, and are answered ok with the
            // verdict. Any other status, such as 2 for an invalid file, is answered as an error.
            if (nExit == 0 || nExit == 1) {
                if (!id.empty()) {
                    pWaiting->PushAlways(
                        ControlOkReply(id, ControlRunMembers(nExit == 0, verdict)));
                }
            } else {
                pWaiting->PushAlways(ControlErrorReply(id, verdict));
            }
        });
    // A run that could not start is answered at once; one that started answers later through the
    // callback.
    if (!error.empty()) {
        pClient->PushAlways(ControlErrorReply(request.id, error));
    }
}

std::string CControlHub::PanelMembers() {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const NamedPanelField& field : kNamedPanelFields) {
        // Reads each named field from the panel now, not from m_fields.
        fields.emplace_back(field.name, EncodeUtf8(m_parts.panel.GetControlText(field.nId)));
    }
    return ControlPanelMembers(fields);
}

bool CControlHub::AnyoneWants(ControlEventKind kind) const {
    // The caller holds m_mutex; each Wants then takes that client's own lock.
    return std::any_of(m_clients.begin(), m_clients.end(),
                       [kind](const auto& pClient) { return pClient->Wants(kind); });
}

// Formatted once, and only when a client listens; every client gets the same line.
void CControlHub::Publish(ControlEventKind kind, const std::function<std::string()>& format) {
    std::lock_guard lock(m_mutex);
    if (!AnyoneWants(kind)) {
        return;
    }
    // format runs with m_mutex held, so it must not call back into the hub.
    const std::string line = format();
    for (const auto& pClient : m_clients) {
        pClient->PushEvent(kind, line);
    }
}

void CControlHub::OnFieldShown(int nId, const WideText& text) {
    const std::string_view name = PanelFieldName(nId);
    if (name.empty()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // The first text a named field shows is always published; the same text shown again is
        // not.
        auto [it, bNew] = m_fields.try_emplace(nId, text);
        if (!bNew && it->second == text) {
            return;
        }
        it->second = text;
    }
    // Publish takes m_mutex itself, so the scoped lock above is released first; taking a
    // std::mutex twice on one thread would deadlock.
    Publish(ControlEventKind::Panel, [&] { return ControlPanelEvent(name, EncodeUtf8(text)); });
}

void CControlHub::OnOutputReport(const DongleReport& report, bool bSent) {
    // The time is taken before Publish, when the report happens, even if nobody listens.
    const double seconds = ControlEventSeconds();
    Publish(ControlEventKind::Out,
            [&] { return ControlReportEvent(true, seconds, report, bSent); });
}

void CControlHub::OnInputReport(const DongleReport& report) {
    const double seconds = ControlEventSeconds();
    Publish(ControlEventKind::In, [&] { return ControlReportEvent(false, seconds, report, true); });
}

void CControlHub::OnNote(std::string_view text) {
    const double seconds = ControlEventSeconds();
    // A note that ControlScenarioEvent recognises goes out only as a scenario event, never also as
    // a plain note.
    if (auto scenario = ControlScenarioEvent(seconds, text)) {
        Publish(ControlEventKind::Scenario, [&] { return *scenario; });
        return;
    }
    Publish(ControlEventKind::Note, [&] { return ControlNoteEvent(seconds, text); });
}

void CControlHub::OnDongleFound(const DongleListing& dongle) {
    {
        std::lock_guard lock(m_mutex);
        // Remembered so that clients attaching later are greeted with it.
        m_dongle = dongle;
    }
    Publish(ControlEventKind::Dongle, [&] { return ControlDongleFoundEvent(dongle); });
}

void CControlHub::OnDongleGivenUp() {
    {
        std::lock_guard lock(m_mutex);
        // Cleared so that later hellos name no dongle.
        m_dongle.reset();
    }
    Publish(ControlEventKind::Dongle, [] { return ControlDongleGivenUpEvent(); });
}

}  // namespace sonvik
