/*
 * Runs the Qt control panel's window modally and carries other threads' panel operations onto that
 * window's thread. DoModal builds the window on its own stack and fills in the start-up values. It
 * then opens a gate by publishing the window pointer under m_mutex, and after exec returns it
 * closes the gate, dropping queued tasks and waking any waiters. OnWindow runs a function directly
 * when the caller is on the window's thread. Otherwise it queues a Task, posts a queued call to
 * the window's RunPendingTasks slot and waits on m_taskDone until the task is done or the window
 * is gone. The public operations wrap OnWindow and copy results out through captured locals, and
 * m_shownTexts lets repeated field writes skip the thread hop.
 */
#include "panel/qt/sonvik_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

#include "panel/panel_start.h"
#include "panel/qt/log_pane.h"
#include "panel/qt/panel_icon.h"
#include "panel/qt/panel_window.h"

namespace sonvik::qt {

namespace {

QString ToQString(const WideText& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

WideText ToWide(const QString& text) {
    return text.toStdU16String();
}

// The start-up values straight onto the new window, on its own thread.
class CWindowStart : public IPanelStartTarget {
  public:
    explicit CWindowStart(CPanelWindow& window) : m_window(window) {}

    void SetTitleText(const WideText& text) override { m_window.setWindowTitle(ToQString(text)); }
    void SetStartText(int nId, const WideText& text) override {
        QWidget* pControl = m_window.Control(nId);
        // A group box's caption is its "title" property; labels, buttons and check boxes use
        // "text".
        pControl->setProperty(pControl->inherits("QGroupBox") ? "title" : "text", ToQString(text));
    }
    void SetStartCheck(int nId, bool bChecked) override {
        m_window.CheckBox(nId)->setChecked(bChecked);
    }

  private:
    CPanelWindow& m_window;
};

}  // namespace

CSonvikDlg::CSonvikDlg() = default;

CSonvikDlg::~CSonvikDlg() = default;

void CSonvikDlg::DoModal() {
    CPanelWindow window(m_bRequest, [this] { RunPendingTasks(); });
    OnInitDialog(window);
    // The gate opens only after the start-up values are in, so earlier calls get the "no window"
    // answer.
    OpenGate(&window);
    if (m_onWindowShown || m_onWindowOpened) {
        // A zero-delay timer fires only once exec's event loop is running, so both callbacks see
        // the modal run already begun.
        QTimer::singleShot(0, &window, [this, &window] {
            if (m_onWindowShown) {
                m_onWindowShown(window);
            }
            if (m_onWindowOpened) {
                m_onWindowOpened();
            }
        });
    }
    window.exec();
    // The window still exists here, so waiters are released before it is destroyed at the end of
    // this frame.
    CloseGate();
}

void CSonvikDlg::OnInitDialog(CPanelWindow& window) {
    window.setWindowIcon(MakePanelIcon());
    CWindowStart start(window);
    SetPanelStartValues(start, m_bRequest, m_chosenDevice);
    {
        std::lock_guard lock(m_mutex);
        // A title set before the window opened overrides the start-up caption.
        if (!m_title.empty()) {
            window.setWindowTitle(ToQString(m_title));
        }
    }
    if (m_pTrafficLog != nullptr && m_pWindowActions != nullptr) {
        window.SetLogPane(new CLogPane(window, *m_pTrafficLog, *m_pWindowActions));
    }
    window.Control(IDC_USB_NAME)->setFocus();
}

void CSonvikDlg::OpenGate(CPanelWindow* pWindow) {
    std::lock_guard lock(m_mutex);
    m_pWindow = pWindow;
    // A new window shows its own texts, so nothing cached from an earlier window may suppress a
    // write.
    m_shownTexts.clear();
}

void CSonvikDlg::CloseGate() {
    {
        std::lock_guard lock(m_mutex);
        m_pWindow = nullptr;
        // Tasks queued for the closing window are dropped; their waiters wake, see no window and
        // return false.
        m_pending.clear();
    }
    m_taskDone.notify_all();
}

void CSonvikDlg::RunPendingTasks() {
    // One posted call drains the whole queue, so a later posted call may find it empty and return
    // at once.
    for (;;) {
        std::shared_ptr<Task> task;
        CPanelWindow* pWindow = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty() || m_pWindow == nullptr) {
                return;
            }
            task = m_pending.front();
            m_pending.pop_front();
            pWindow = m_pWindow;
        }
        // Run without the lock: what the task does to the window may come back to the panel.
        // The window cannot go meanwhile, since it goes on this thread.
        task->run(*pWindow);
        {
            std::lock_guard lock(m_mutex);
            // Set under the mutex so the waiter's predicate cannot miss it between its check and
            // its wait.
            task->bDone = true;
        }
        m_taskDone.notify_all();
    }
}

bool CSonvikDlg::OnWindow(const std::function<void(CPanelWindow&)>& fn) {
    std::unique_lock lock(m_mutex);
    CPanelWindow* pWindow = m_pWindow;
    if (pWindow == nullptr) {
        return false;
    }
    // On the window's own thread the call runs directly; queuing it would leave this thread
    // waiting for itself.
    if (QThread::currentThread() == pWindow->thread()) {
        lock.unlock();
        fn(*pWindow);
        return true;
    }
    auto task = std::make_shared<Task>();
    task->run = fn;
    m_pending.push_back(task);
    // A queued call by name needs RunPendingTasks to be a slot; it runs in the window thread's
    // event loop.
    QMetaObject::invokeMethod(pWindow, "RunPendingTasks", Qt::QueuedConnection);
    // The shared_ptr kept here outlives the deque's copy when CloseGate clears the queue, so bDone
    // stays readable.
    m_taskDone.wait(lock, [&] { return task->bDone || m_pWindow == nullptr; });
    return task->bDone;
}

void CSonvikDlg::WriteFieldText(int nId, const WideText& text) {
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_shownTexts.find(nId);
        // Writing "12" twice to the same field crosses to the window's thread only once.
        if (m_pWindow == nullptr || (it != m_shownTexts.end() && it->second == text)) {
            return;
        }
    }
    // Capturing by reference holds because OnWindow waits; the cache is updated only once the
    // field really shows the text.
    OnWindow([&](CPanelWindow& window) {
        window.SetFieldText(nId, ToQString(text));
        std::lock_guard lock(m_mutex);
        m_shownTexts[nId] = text;
    });
}

std::optional<WideText> CSonvikDlg::ReadFieldText(int nId, std::size_t nMaxUnits) {
    WideText text;
    if (!OnWindow([&](CPanelWindow& window) { text = ToWide(window.Edit(nId)->text()); })) {
        return std::nullopt;
    }
    // Truncated after reading, in UTF-16 units: "ABCDEF" with nMaxUnits 4 gives "ABCD".
    return text.substr(0, nMaxUnits);
}

std::optional<bool> CSonvikDlg::ReadBoxCheck(int nId) {
    bool bChecked = false;
    if (!OnWindow([&](CPanelWindow& window) {
            // A partially checked box counts as checked.
            bChecked = window.CheckBox(nId)->checkState() != Qt::Unchecked;
        })) {
        return std::nullopt;
    }
    return bChecked;
}

void CSonvikDlg::SetBoxCheck(int nId, bool bChecked) {
    OnWindow([&](CPanelWindow& window) { window.CheckBox(nId)->setChecked(bChecked); });
}

WideText CSonvikDlg::GetControlText(int nId) {
    WideText text;
    OnWindow([&](CPanelWindow& window) {
        if (QWidget* pControl = window.Control(nId)) {
            const char* pszProperty = pControl->inherits("QGroupBox") ? "title" : "text";
            text = ToWide(pControl->property(pszProperty).toString());
        }
    });
    return text;
}

bool CSonvikDlg::SetControlText(int nId, const WideText& text) {
    bool bSet = false;
    OnWindow([&](CPanelWindow& window) {
        if (QLineEdit* pEdit = window.Edit(nId)) {
            pEdit->setText(ToQString(text));
            bSet = true;
        }
    });
    return bSet;
}

bool CSonvikDlg::SetCheck(int nId, bool bChecked) {
    bool bSet = false;
    OnWindow([&](CPanelWindow& window) {
        if (QCheckBox* pBox = window.CheckBox(nId)) {
            pBox->setChecked(bChecked);
            bSet = true;
        }
    });
    return bSet;
}

bool CSonvikDlg::ClickControl(int nId) {
    bool bClicked = false;
    OnWindow([&](CPanelWindow& window) {
        if (auto* pButton = qobject_cast<QAbstractButton*>(window.Control(nId))) {
            // A run from the window disables the buttons against the operator, not against
            // its own steps.
            const bool bEnabled = pButton->isEnabled();
            // Enabled for the moment of the click, since click() does nothing on a disabled
            // button; the earlier state is then restored.
            pButton->setEnabled(true);
            pButton->click();
            pButton->setEnabled(bEnabled);
            bClicked = true;
        }
    });
    return bClicked;
}

std::vector<std::string> CSonvikDlg::GetLogLines() {
    std::vector<std::string> lines;
    OnWindow([&](CPanelWindow& window) {
        if (CLogPane* pPane = window.LogPane()) {
            lines = pPane->Lines();
        }
    });
    return lines;
}

bool CSonvikDlg::IsControlEnabled(int nId) {
    bool bEnabled = false;
    OnWindow([&](CPanelWindow& window) {
        const QWidget* pControl = window.Control(nId);
        // False when there is no window or no control with that ID.
        bEnabled = pControl != nullptr && pControl->isEnabled();
    });
    return bEnabled;
}

std::string CSonvikDlg::DoLogAction(LogAction action, const std::vector<std::string>& paths) {
    // This message stays when there is no window or the window has no log pane.
    std::string error = "the window has no log";
    OnWindow([&](CPanelWindow& window) {
        if (CLogPane* pPane = window.LogPane()) {
            error = pPane->CarryOut(action, paths);
        }
    });
    return error;
}

void CSonvikDlg::SetWindowTitle(const WideText& title) {
    {
        std::lock_guard lock(m_mutex);
        // Kept so that a window opened later takes this title in OnInitDialog.
        m_title = title;
    }
    OnWindow([&](CPanelWindow& window) { window.setWindowTitle(ToQString(title)); });
}

WideText CSonvikDlg::GetWindowTitle() {
    WideText title;
    OnWindow([&](CPanelWindow& window) { title = ToWide(window.windowTitle()); });
    return title;
}

bool CSonvikDlg::CloseWindow() {
    // reject() ends exec, after which DoModal closes the gate; false when no window is open.
    return OnWindow([](CPanelWindow& window) { window.reject(); });
}

}  // namespace sonvik::qt
