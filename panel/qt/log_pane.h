#pragma once

#include <QAbstractListModel>
#include <QEvent>
#include <QObject>
#include <map>
#include <memory>
#include <mutex>

#include "panel/log_pane.h"

class QLabel;
class QListView;
class QPushButton;

namespace sonvik::qt {

class CPanelWindow;

// The traffic log as a list model: its rows are the log's lines, told to the view as they come
// and go.
class CLogModel : public QAbstractListModel {
  public:
    explicit CLogModel(CTrafficLog& log, QObject* pParent)
        : QAbstractListModel(pParent), m_log(log) {}

    int rowCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int nRole) const override;
    // The pending lines taken in and told to the views.
    CTrafficLog::Change TakePending();
    void Clear();

  private:
    CTrafficLog& m_log;
    int m_nRows = 0;
};

// The strip below the template and the log under it, in the panel's window: the buttons, the
// status line and the list. Lines are taken in at most once a display frame.
class CLogPane : public QObject {
  public:
    CLogPane(CPanelWindow& window, CTrafficLog& log, IWindowActions& actions);
    ~CLogPane() override;

    // The children placed for the window's size; the window sized for the log shown or hidden.
    void Layout();
    void ApplyLogShown();
    std::vector<std::string> Lines() const;
    std::string CarryOut(LogAction action, const std::vector<std::string>& paths);

  protected:
    void customEvent(QEvent* pEvent) override;

  private:
    static QEvent::Type PendingEvent();
    void OnPending();
    void TakePending();
    void OnButton(const LogPaneButton& button);
    std::vector<std::string> ChooseFiles(LogAction action);
    void UpdateState();
    void CopySelection();

    CPanelWindow& m_window;
    CTrafficLog& m_log;
    CLogPaneState m_state;
    CLogModel* m_pModel;
    QListView* m_pView;
    QLabel* m_pStatus;
    std::map<int, QPushButton*> m_buttons;
    bool m_bFramePending = false;
    std::mutex m_handOverMutex;  // see the pending notice
};

}  // namespace sonvik::qt
