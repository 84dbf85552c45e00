/*
 * Runs one command per line against the panel or the simulated dongle. HandleInputText cuts input
 * into lines through CLineSplitter, and HandleLine parses each line into a ConsoleCommand. Execute
 * then sends it to the panel or, when bPlaysUnit is set, to the dongle. Every failure becomes one
 * "error ..." line through the writer.
 */
#include "console/console.h"

#include "common/file_io.h"
#include "common/utf8_text.h"
#include "hid/simulated/simulated_dongle.h"
#include "panel/panel_fields.h"
#include "protocol/report_description.h"

namespace sonvik {

CConsole::CConsole(IConsolePanel& panel, CSimulatedDongle* pDongle, LineWriter write)
    : m_panel(panel), m_pDongle(pDongle), m_write(std::move(write)) {}

CConsole::~CConsole() {
    // The listener captures this, so it is cleared before the console goes. That happens only when
    // EchoOutputReports set it, which also means m_pDongle is not null.
    if (m_bEchoing) {
        m_pDongle->SetReportListener({});
    }
}

void CConsole::EchoOutputReports() {
    if (m_pDongle != nullptr) {
        m_bEchoing = true;
        m_pDongle->SetReportListener(
            [this](const DongleReport& report) { m_write(FormatOutputLine(report)); });
    }
}

std::string CConsole::FormatOutputLine(const DongleReport& report) {
    return "out " + FormatReportBytes(report) + "  # " + DescribeHostReport(report);
}

void CConsole::HandleInputText(std::string_view piece) {
    const auto handle = [this](std::string_view line) { HandleLine(line); };
    // An empty piece flushes the splitter, which hands any unterminated last line to HandleLine.
    if (piece.empty()) {
        m_lines.Finish(handle);
        return;
    }
    m_lines.Feed(piece, handle, [this] {
        m_write("error a line is longer than " + std::to_string(CLineSplitter::kMaxLineLength) +
                " bytes; it was dropped");
    });
}

void CConsole::HandleLine(std::string_view line) {
    // Only the first line of the input can start with the byte order mark.
    if (m_bFirstLine) {
        m_bFirstLine = false;
        line = SkipByteOrderMark(line);
    }
    ConsoleCommand command;
    std::string error;
    if (!ParseConsoleCommand(line, command, error) || !Execute(command, error)) {
        // The reason is escaped, so no control or malformed byte goes out in the error line.
        m_write("error " + EscapeUnprintable(error));
    }
}

bool CConsole::Execute(const ConsoleCommand& command, std::string& error) {
    using Kind = ConsoleCommand::Kind;
    // Hands-free commands go to the dongle whatever their kind.
    if (command.bPlaysUnit) {
        return ExecuteHandsFree(command, error);
    }
    switch (command.kind) {
        case Kind::None:
            return true;
        case Kind::Press:
            return OnPanel(m_panel.ClickControl(command.nControlId), error);
        case Kind::SetText:
            return OnPanel(m_panel.SetControlText(command.nControlId, command.text), error);
        case Kind::SetCheck:
            return OnPanel(m_panel.SetCheck(command.nControlId, command.bChecked), error);
        case Kind::ShowPanel:
            ShowPanel();
            return true;
        case Kind::Quit:
            m_panel.CloseWindow();
            return true;
        default:
            return true;
    }
}

bool CConsole::OnPanel(bool bDone, std::string& error) {
    if (!bDone) {
        error = "the panel is not open";
    }
    return bDone;
}

void CConsole::ShowPanel() {
    for (const NamedPanelField& field : kNamedPanelFields) {
        // Writes one line per named field, in kNamedPanelFields order, with the control's UTF-16
        // text turned into UTF-8.
        m_write("panel " + std::string(field.name) + " " +
                EncodeUtf8(m_panel.GetControlText(field.nId)));
    }
}

bool CConsole::ExecuteHandsFree(const ConsoleCommand& command, std::string& error) {
    using Kind = ConsoleCommand::Kind;
    if (m_pDongle == nullptr) {
        error = "the hands-free side needs --simulate";
        return false;
    }
    switch (command.kind) {
        case Kind::Unplug:
            m_pDongle->Unplug();
            return true;
        case Kind::Plug:
            m_pDongle->Plug();
            return true;
        case Kind::NameFail:
            m_pDongle->FailNextNameRead();
            return true;
        default:
            // Every other hands-free kind carries a report for the dongle's input. A refusal is
            // reported as "not open" or "input full" by asking IsOpen.
            if (!m_pDongle->QueueInputReport(command.report)) {
                error = m_pDongle->IsOpen()
                            ? "the simulated dongle's input stayed full; the report was not sent"
                            : "the simulated dongle is not open";
                return false;
            }
            return true;
    }
}

}  // namespace sonvik
