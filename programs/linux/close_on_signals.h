#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace sonvik {

// SIGTERM, SIGINT and SIGHUP end the program as the close box does: the handler only writes a byte
// to a pipe, and the window's thread, seeing it, closes the window, so that the dongle hears the
// host leave, the worker stops and "Exit application" is written. The handlers are restored
// when the object goes.
class CCloseOnSignals : public QObject {
  public:
    explicit CCloseOnSignals(std::function<void()> close);
    ~CCloseOnSignals() override;
    CCloseOnSignals(const CCloseOnSignals&) = delete;
    CCloseOnSignals& operator=(const CCloseOnSignals&) = delete;

  private:
    void OnSignalled();

    std::function<void()> m_close;
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_pNotifier = nullptr;
};

}  // namespace sonvik
