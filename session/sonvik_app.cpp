#include "session/sonvik_app.h"

#include <algorithm>
#include <functional>

#include "common/debug_output.h"
#include "common/string_table.h"
#include "common/utf8_text.h"
#include "poll/poll_loop.h"
#include "protocol/host_commands.h"

namespace sonvik {

CSonvikApp::~CSonvikApp() {
    DebugWrite("Exit application\n");
    const DeviceHandle hDevice = m_hDevice.exchange(kInvalidDeviceHandle);
    if (hDevice != kInvalidDeviceHandle && m_pTransport != nullptr) {
        m_pTransport->CloseDongle(hDevice);
    }
    if (m_hWorkerThread.joinable()) {
        m_hWorkerThread.join();
    }
}

void SleepFor(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::optional<WideText> TitleNamingDongle(ITransport& transport, const DongleDevice& device) {
    const auto dongles = transport.ListDongles(device.m_nVendorId, device.m_nProductId);
    const std::string path = transport.GetDevicePath(device.m_hDevice);
    const auto it = std::find_if(dongles.begin(), dongles.end(),
                                 [&](const DongleListing& d) { return d.path == path; });
    if (dongles.size() < 2 || it == dongles.end()) {
        return std::nullopt;
    }
    const std::string& name = !it->serialNumber.empty() ? it->serialNumber
                              : !it->location.empty()   ? it->location
                                                        : it->path;
    return LoadStringText(IDS_WINDOW_TITLE) + u" - " + Utf8ToWide(name, kMaxDeviceIdLength);
}

bool RunModalSession(CSonvikApp& app, IDialogPanel& dlg) {
    if (!app.m_sleep) {
        app.m_sleep = SleepFor;
    }
    app.m_onDongleFound = [&app, &dlg](const DongleDevice& device) {
        if (const auto title = TitleNamingDongle(*app.m_pTransport, device)) {
            dlg.SetWindowTitle(*title);
        }
    };
    app.m_pDlg = &dlg;
    app.m_bRunning = 1;
    // A click ends the worker's wait for an input report, so that it is carried out at once.
    dlg.GetRequestFlags().SetWakeTarget(app.m_pTransport);
    // The worker starts once the window shows its start-up values, so that the first
    // synchronisation tells the dongle what the panel shows (signal 5, battery 5, the network
    // available) rather than the zeros of a window not yet there.
    std::function<void()> onOpened = std::move(dlg.m_onWindowOpened);
    dlg.m_onWindowOpened = [&app, &onOpened] {
        if (!app.m_hWorkerThread.joinable()) {
            app.m_hWorkerThread = std::thread([&app] { PollLoop(app); });
        }
        if (onOpened) {
            onOpened();
        }
    };
    dlg.DoModal();
    dlg.m_onWindowOpened = std::move(onOpened);
    // Told to the dongle before the worker is told to stop; unordered with its last reports.
    SendHostPresence(*app.m_pTransport, app.GetDevice(), false);
    app.m_bRunning = 0;
    // A worker waiting for an input report leaves at once rather than after the read's wait.
    dlg.GetRequestFlags().Wake();
    // The worker reads the panel until it leaves its loop, so the panel outlives it: at most one
    // cycle, a 250 ms pause with one search at the longest.
    const bool bOpened = app.m_hWorkerThread.joinable();  // no worker when the window never opened
    if (bOpened) {
        dlg.WaitForWorker(app.m_hWorkerThread);
    }
    dlg.GetRequestFlags().SetWakeTarget(nullptr);
    app.m_pDlg = nullptr;
    app.m_onDongleFound = nullptr;
    return bOpened;
}

}  // namespace sonvik
