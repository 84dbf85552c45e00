#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/console_command.h"
#include "console/line_splitter.h"
#include "panel/console_panel.h"
#include "protocol/dongle_report.h"

namespace sonvik {

class CSimulatedDongle;

// Scripted commands, one a line: the operator's side on the panel and, with the simulated
// dongle, the hands-free side. Every answer is one line handed to the writer; a line that
// cannot be understood answers "error ..." and changes nothing.
class CConsole {
  public:
    using LineWriter = std::function<void(std::string_view)>;

    // pDongle may be null: the hands-free commands then answer an error.
    CConsole(IConsolePanel& panel, CSimulatedDongle* pDongle, LineWriter write);

    void HandleLine(std::string_view line);

    // Input as it arrives, in pieces of any size: cut into lines and handled. An empty piece is
    // the end of the input, which hands over a last line without its line end.
    void HandleInputText(std::string_view piece);

    // Every output report the simulated dongle receives becomes an "out" line, until the
    // console goes; nothing without the simulated dongle.
    void EchoOutputReports();
    ~CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // "out 02 00 01 ...  # HostPresence present": how an output report is shown.
    static std::string FormatOutputLine(const DongleReport& report);

    // Carries out a command already understood; false with why when it cannot be done.
    bool Execute(const ConsoleCommand& command, std::string& error);

  private:
    static bool OnPanel(bool bDone, std::string& error);
    void ShowPanel();
    bool ExecuteHandsFree(const ConsoleCommand& command, std::string& error);

    CLineSplitter m_lines;
    bool m_bFirstLine = true;  // a byte order mark before it is taken off
    IConsolePanel& m_panel;
    CSimulatedDongle* m_pDongle;
    LineWriter m_write;
    bool m_bEchoing = false;  // the dongle's listener is this console's
};

}  // namespace sonvik
