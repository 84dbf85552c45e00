// The program on Linux: the command line and the configuration file in place of the registry,
// the Qt application in place of the framework, hidraw (or the simulated dongle) for hid.dll.
#include <unistd.h>

#include <QApplication>

#include "app/console/console.h"
#include "app/linux/console_reader.h"
#include "app/linux/program_options.h"
#include "app/qt/sonvik_dlg.h"
#include "app/sonvik_app.h"
#include "common/stream_debug_sink.h"
#include "hid/linux/hidraw_transport.h"

namespace {

using namespace sonvik;

int RunProgram(int argc, char** argv, const CommandLine& options, UsbIds ids) {
    QApplication application(argc, argv);
    linux_hid::CHidrawTransport hidraw;
    CDongleChoice dongle(options.bSimulate, ids, hidraw);
    CSonvikApp app;
    PrepareApp(app, dongle.Transport(), ids);
    dongle.Transport().BindHidApi();  // nothing to bind on Linux

    qt::CSonvikDlg dlg;
    CLineWriter writeLine(stdout);
    CConsole console(dlg, dongle.Simulated(), std::ref(writeLine));
    CConsoleReader reader(STDIN_FILENO, [&](std::string_view line) { console.HandleLine(line); });
    if (options.bConsole) {
        if (CSimulatedDongle* pSimulated = dongle.Simulated()) {
            pSimulated->SetReportListener(
                [&](const DongleReport& report) { writeLine(CConsole::FormatOutputLine(report)); });
        }
        dlg.m_onWindowShown = [&](qt::CPanelWindow&) { reader.Start(); };
    }
    RunModalSession(app, dlg);
    reader.Stop();  // before the panel object goes
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramStart start;
    if (const int nExit = ReadProgramOptions(argc, argv, start); nExit >= 0) {
        return nExit;
    }
    CStreamDebugSink stderrSink(stderr);
    if (start.options.bDebug) {
        SetDebugSink(&stderrSink);
    }
    const int nExit = RunProgram(argc, argv, start.options, start.ids);
    SetDebugSink(nullptr);
    return nExit;
}
