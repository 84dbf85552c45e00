/*
 * Shows the traffic log in Qt: CLogModel presents CTrafficLog's lines to a QListView, and CLogPane
 * adds the log buttons, the status label and the view to the panel window and sends clicks through
 * CLogPaneState. The log's pending notice may run on another thread, so the pane turns it into a
 * posted event. The window's thread then takes the pending changes at most once per frame timer.
 * Each take brings the model's row count up to date, keeps or follows the scroll position, and
 * refreshes the button texts, the status and the run lock.
 */
#include "panel/qt/log_pane.h"

#include <QAction>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "panel/qt/panel_window.h"

namespace sonvik::qt {

namespace {

// Notices that arrive within one frame are collected into a single take after this many
// milliseconds.
constexpr int kFrameMilliseconds = 16;

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

QString TraceFilters() {
    QStringList filters;
    for (const TraceFileType& type : kTraceFileTypes) {
        filters << QString::fromUtf16(type.pszName);
    }
    return filters.join(";;");
}

}  // namespace

int CLogModel::rowCount(const QModelIndex& parent) const {
    // A flat list, so a valid parent has no children. m_nRows changes only in TakePending and
    // Clear, so the view sees only the rows already taken.
    return parent.isValid() ? 0 : m_nRows;
}

QVariant CLogModel::data(const QModelIndex& index, int nRole) const {
    const auto nRow = static_cast<std::size_t>(index.row());
    // Also answers nothing for a row the log no longer holds, for example when the log shrank
    // before the next take.
    if (!index.isValid() || nRow >= m_log.LineCount()) {
        return {};
    }
    if (nRole == Qt::DisplayRole) {
        return FromUtf8(ShownLogLine(m_log, nRow));
    }
    if (nRole == Qt::ForegroundRole) {
        return QColor(QRgb(GetLogLineStyle(m_log.LineKind(nRow)).nColour));
    }
    return {};
}

// Row 0 is used for the dropped-lines line: it is inserted at row 0, and when lines come or go
// while lines have been dropped, row 0 is repainted. Removals start at row 1, after it, and new
// rows are appended at the end, so the row numbers in each step match the rows as they stand after
// the step before.
CTrafficLog::Change CLogModel::TakePending() {
    const CTrafficLog::Change change = m_log.TakePending();
    if (change.bDroppedLineAdded) {
        beginInsertRows({}, 0, 0);
        ++m_nRows;
        endInsertRows();
    } else if (m_log.DroppedCount() > 0 && change.nRemoved + change.nAdded > 0) {
        emit dataChanged(index(0), index(0));
    }
    if (change.nRemoved > 0) {
        beginRemoveRows({}, 1, static_cast<int>(change.nRemoved));
        m_nRows -= static_cast<int>(change.nRemoved);
        endRemoveRows();
    }
    if (change.nAdded > 0) {
        beginInsertRows({}, m_nRows, m_nRows + static_cast<int>(change.nAdded) - 1);
        m_nRows += static_cast<int>(change.nAdded);
        endInsertRows();
    }
    return change;
}

void CLogModel::Clear() {
    // Every row goes at once, so the view is told of a reset rather than a removal.
    beginResetModel();
    m_log.Clear();
    m_nRows = 0;
    endResetModel();
}

CLogPane::CLogPane(CPanelWindow& window, CTrafficLog& log, IWindowActions& actions)
    : QObject(&window), m_window(window), m_log(log), m_state(log, actions) {
    const DialogBaseUnits units = window.BaseUnits();
    for (const LogPaneButton& button : kLogPaneButtons) {
        auto* pButton = new QPushButton(QString::fromUtf16(button.pszText), &window);
        pButton->setAutoDefault(false);
        // Names take the form "IDC_1040", which lets each widget be found by its control ID.
        pButton->setObjectName(QString("IDC_%1").arg(button.nId));
        const PixelRect rect =
            MapDialogRect(button.x, kLogStripTop, kLogButtonWidth, kLogButtonHeight, units);
        pButton->setGeometry(rect.x, rect.y, rect.cx, rect.cy);
        // The lambda keeps a reference into kLogPaneButtons, which has static storage, so the
        // reference stays valid for as long as the button exists.
        connect(pButton, &QPushButton::clicked, this, [this, &button] { OnButton(button); });
        m_buttons[button.nId] = pButton;
        window.AddControl(button.nId, pButton);
    }
    m_pStatus = new QLabel(&window);
    m_pStatus->setObjectName(QString("IDC_%1").arg(IDC_LOG_STATUS));
    window.AddControl(IDC_LOG_STATUS, m_pStatus);
    m_pModel = new CLogModel(log, this);
    m_pView = new QListView(&window);
    m_pView->setObjectName(QString("IDC_%1").arg(IDC_LOG));
    m_pView->setModel(m_pModel);
    m_pView->setUniformItemSizes(true);
    m_pView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pView->setFocusPolicy(Qt::StrongFocus);
    // Both actions belong to the view, and WidgetShortcut makes Ctrl+C and select-all work only
    // while the view has focus. The ActionsContextMenu policy further down also shows them as the
    // view's right-click menu.
    auto* pCopy = new QAction("Copy", m_pView);
    pCopy->setShortcut(QKeySequence::Copy);
    pCopy->setShortcutContext(Qt::WidgetShortcut);
    connect(pCopy, &QAction::triggered, this, [this] { CopySelection(); });
    auto* pSelectAll = new QAction("Select all", m_pView);
    pSelectAll->setShortcut(QKeySequence::SelectAll);
    pSelectAll->setShortcutContext(Qt::WidgetShortcut);
    connect(pSelectAll, &QAction::triggered, m_pView, &QListView::selectAll);
    m_pView->addActions({pCopy, pSelectAll});
    m_pView->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A plain event, which Qt deletes on the window's thread: no functor object of ours is
    // shared between the two threads.
    m_log.SetPendingNotice([this] {
        // Runs on whichever thread the log calls the notice from; postEvent takes ownership of the
        // event.
        auto* pEvent = new QEvent(PendingEvent());
        {
            // Qt hands the event over through futexes the sanitizers cannot see; this lock, taken
            // again before the event is read, shows them the hand-over.
            std::lock_guard lock(m_handOverMutex);
        }
        QCoreApplication::postEvent(this, pEvent);
    });
    // Takes the lines the log already held before the notice was set, then sizes the window for
    // the saved hidden-or-shown choice.
    TakePending();
    ApplyLogShown();
}

CLogPane::~CLogPane() {
    // Cleared first, so that the log stops posting events to a pane that is being destroyed.
    m_log.SetPendingNotice(nullptr);
}

QEvent::Type CLogPane::PendingEvent() {
    // The event type is registered only once, on the first call; a static local is initialised in
    // a thread-safe way.
    static const auto nType = static_cast<QEvent::Type>(QEvent::registerEventType());
    return nType;
}

// Taking the lock that the notice took before posting is what the sanitizers see as the hand-over.
void CLogPane::customEvent(QEvent* pEvent) {
    { std::lock_guard lock(m_handOverMutex); }
    if (pEvent->type() == PendingEvent()) {
        OnPending();
    }
}

void CLogPane::OnPending() {
    // While a frame timer is pending, further notices are ignored; that timer's single take will
    // pick up their lines. The timer is tied to this object, so it never fires after the pane is
    // gone.
    if (m_bFramePending) {
        return;
    }
    m_bFramePending = true;
    QTimer::singleShot(kFrameMilliseconds, this, [this] {
        m_bFramePending = false;
        TakePending();
    });
}

// The newest line stays in sight unless the operator has scrolled away from it; then the lines
// in sight stay, even as older ones go.
void CLogPane::TakePending() {
    const int nRowsBefore = m_pModel->rowCount({});
    const QModelIndex top = m_pView->indexAt(QPoint(2, 2));
    const QModelIndex bottom = m_pView->indexAt(QPoint(2, m_pView->viewport()->height() - 2));
    // Whether to follow is decided before the model changes. For example, with 100 rows and row 99
    // at the bottom, the view follows. A list shorter than the view has no row at the bottom
    // point, and that counts as following too.
    const bool bFollow = !bottom.isValid() || bottom.row() >= nRowsBefore - 1;
    const CTrafficLog::Change change = m_pModel->TakePending();
    if (bFollow) {
        m_pView->scrollToBottom();
    } else if (top.isValid() && (change.nRemoved > 0 || change.bDroppedLineAdded)) {
        // The rows gone from the top: the same line stays at the top.
        const int nRow =
            top.row() - static_cast<int>(change.nRemoved) + (change.bDroppedLineAdded ? 1 : 0);
        // For example, top row 10, with 4 rows removed and the dropped line added, gives 10 - 4 +
        // 1 = 7. The max keeps the result at 0 when the top row was itself removed.
        m_pView->scrollTo(m_pModel->index(std::max(nRow, 0)), QAbstractItemView::PositionAtTop);
    }
    UpdateState();
}

void CLogPane::UpdateState() {
    for (const LogPaneButton& button : kLogPaneButtons) {
        m_buttons[button.nId]->setText(QString::fromUtf16(m_state.ButtonText(button)));
    }
    m_pStatus->setText(FromUtf8(m_state.StatusText()));
    // Controls are enabled or disabled only when the lock changes, not on every take.
    if (const auto bLocked = m_state.TakeRunLockChange()) {
        for (const int nId : RunLockedControls()) {
            m_window.Control(nId)->setEnabled(!*bLocked);
        }
    }
}

void CLogPane::ApplyLogShown() {
    const DialogBaseUnits units = m_window.BaseUnits();
    // All three sizes have the template's width; only their heights differ.
    const PixelRect hidden = MapDialogRect(0, 0, kDialogWidth, kHiddenLogClientHeight, units);
    const PixelRect shown = MapDialogRect(0, 0, kDialogWidth, kShownLogClientHeight, units);
    const PixelRect least =
        MapDialogRect(0, 0, kDialogWidth, kLogTop + kLogLeastHeight + kLogMargin, units);
    if (m_state.IsLogHidden()) {
        m_pView->hide();
        // With the log hidden, the window gets a fixed size and cannot be resized. Showing the log
        // resets the minimum and maximum so the window can be resized again.
        m_window.setFixedSize(hidden.cx, hidden.cy);
    } else {
        m_window.setMinimumSize(least.cx, least.cy);
        m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QFontMetrics metrics(m_pView->font());
        // The width is 112 zeros in the log's fixed font, plus the scroll bar, plus the margin on
        // each side.
        const int nLineWidth = metrics.horizontalAdvance(QString(kLogLineCharacters, '0')) +
                               m_pView->verticalScrollBar()->sizeHint().width() +
                               2 * MapDialogRect(kLogMargin, 0, 0, 0, units).x;
        const QScreen* pScreen = m_window.screen();
        const int nRoom = pScreen != nullptr ? pScreen->availableGeometry().width() : nLineWidth;
        // The window never shrinks here. The line width is capped at the screen's free width; with
        // no screen, the line width is used as it is.
        m_window.resize(std::max({m_window.width(), shown.cx, std::min(nLineWidth, nRoom)}),
                        shown.cy);
        m_pView->show();
    }
    Layout();
    UpdateState();
}

void CLogPane::Layout() {
    const DialogBaseUnits units = m_window.BaseUnits();
    const PixelRect status =
        MapDialogRect(kLogMargin, kLogStatusTop, kDialogWidth, kLogStatusHeight, units);
    const PixelRect log = MapDialogRect(kLogMargin, kLogTop, kLogMargin, kLogMargin, units);
    // The status line fills the window's width minus a margin on each side; status.cx is not used.
    m_pStatus->setGeometry(status.x, status.y, m_window.width() - 2 * status.x, status.cy);
    // The log's cx and cy hold the right and bottom margins. The log fills the rest of the window,
    // and its height is clamped at 0 when the window is too short.
    m_pView->setGeometry(log.x, log.y, m_window.width() - log.x - log.cx,
                         std::max(m_window.height() - log.y - log.cy, 0));
}

std::vector<std::string> CLogPane::Lines() const {
    std::vector<std::string> lines;
    // Counts the model's rows, not the log's, so lines that have not been taken yet are not
    // listed.
    const auto nRows = static_cast<std::size_t>(m_pModel->rowCount({}));
    for (std::size_t i = 0; i < nRows; ++i) {
        lines.push_back(ShownLogLine(m_log, i));
    }
    return lines;
}

std::vector<std::string> CLogPane::ChooseFiles(LogAction action) {
    if (action == LogAction::RunScenarios) {
        // Several files may be chosen; an "All files" filter is offered too.
        const QStringList files = QFileDialog::getOpenFileNames(
            &m_window, "Run scenarios", {},
            QString::fromUtf16(kScenarioFileType.pszName) + ";;All files (*)");
        std::vector<std::string> paths;
        for (const QString& file : files) {
            paths.push_back(ToUtf8(file));
        }
        return paths;
    }
    if (action == LogAction::RecordSession) {
        const QString file = QFileDialog::getSaveFileName(
            &m_window, "Record the session", {}, QString::fromUtf16(kScenarioFileType.pszName));
        // A cancelled dialog gives an empty list, which OnButton treats as nothing to do.
        return file.isEmpty() ? std::vector<std::string>()
                              : std::vector{WithTypeEnding(ToUtf8(file), kScenarioFileType)};
    }
    QString chosenFilter;
    const QString file = QFileDialog::getSaveFileName(
        &m_window, action == LogAction::SaveLog ? "Save log" : "Record trace", {}, TraceFilters(),
        &chosenFilter);
    if (file.isEmpty()) {
        return {};
    }
    const auto type =
        std::find_if(kTraceFileTypes.begin(), kTraceFileTypes.end(),
                     [&](const auto& t) { return QString::fromUtf16(t.pszName) == chosenFilter; });
    // The ending comes from the filter the operator chose, or from the text trace type when no
    // filter name matches. For example, choosing the pcapng filter and typing "cap" gives
    // "cap.pcapng".
    return {WithTypeEnding(ToUtf8(file),
                           type != kTraceFileTypes.end() ? *type : kTraceFileTypes.front())};
}

void CLogPane::OnButton(const LogPaneButton& button) {
    std::vector<std::string> paths;
    if (m_state.NeedsFiles(button.action)) {
        paths = ChooseFiles(button.action);
        if (paths.empty()) {
            return;  // the dialog was cancelled
        }
    }
    const std::string error = CarryOut(button.action, paths);
    if (!error.empty()) {
        QMessageBox::warning(&m_window, m_window.windowTitle(), FromUtf8(error));
    }
}

std::string CLogPane::CarryOut(LogAction action, const std::vector<std::string>& paths) {
    // Clearing goes through the model so that the log and the view's rows are reset together.
    if (action == LogAction::ClearLog) {
        m_pModel->Clear();
        return {};
    }
    const std::string error = m_state.CarryOut(action, paths);
    if (action == LogAction::ToggleLog) {
        // Resizes the window and lays it out again once the hidden-or-shown choice has flipped.
        ApplyLogShown();
    }
    UpdateState();
    return error;
}

void CLogPane::CopySelection() {
    QModelIndexList selected = m_pView->selectionModel()->selectedIndexes();
    // selectedIndexes follows the order of selection, so the rows are sorted into log order first.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : selected) {
        // Copies the trace's line without the log's mark, unlike Lines.
        lines << FromUtf8(m_log.LineText(static_cast<std::size_t>(index.row())));
    }
    if (!lines.isEmpty()) {
        // Each line ends with a newline, the last one included; an empty selection leaves the
        // clipboard unchanged.
        QGuiApplication::clipboard()->setText(lines.join('\n') + '\n');
    }
}

}  // namespace sonvik::qt
