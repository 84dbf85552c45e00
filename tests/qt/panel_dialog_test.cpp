/*
 * Tests the Qt panel window against the control table: each control's kind, geometry, start text
 * and tab order, that a click raises only its own request flag, that operations called from
 * another thread reach the window, and how Return, Enter and Escape end the dialog. WithWindow
 * runs each check inside DoModal on the window's thread through m_onWindowShown. OnWorker runs
 * calls on a separate thread while pumping the Qt event loop, so the window's thread can carry
 * them out. Expected values come from the same tables the window is built from: GetPanelControls,
 * GetInitialNumbers and the string table.
 */
#include "panel/qt/sonvik_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QValidator>
#include <atomic>
#include <thread>

#include "common/string_table.h"
#include "panel/qt/panel_window.h"
#include "panel/qt/wrapping_push_button.h"
#include "poll/request_table.h"

namespace sonvik::qt {
namespace {

// Runs body inside the modal run, on the window's thread; the window is closed afterwards if
// the body left it open.
void WithWindow(CSonvikDlg& dlg, const std::function<void(CPanelWindow&)>& body) {
    // The callback captures body by reference and is cleared after DoModal returns, so it never
    // outlives body.
    dlg.m_onWindowShown = [&](CPanelWindow& window) {
        body(window);
        if (window.isVisible()) {
            // Rejecting ends the modal run, so DoModal returns even when body left the window
            // open.
            window.reject();
        }
    };
    dlg.DoModal();
    dlg.m_onWindowShown = nullptr;
}

// Runs fn on a thread of its own, as the worker would, while the window's thread keeps
// handling the operations it sends over.
template <typename Fn>
void OnWorker(Fn fn) {
    // This runs on the window's thread, so it pumps events in slices of up to 5 ms until the
    // worker finishes. Without that, an operation the worker sends to this thread would never be
    // carried out.
    std::atomic<bool> bDone{false};
    std::thread worker([&] {
        fn();
        bDone = true;
    });
    while (!bDone) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    worker.join();
}

QString Text(const char16_t* pszText) {
    return QString::fromUtf16(pszText);
}

// The expected start text is the initial number when the table has one for this id; otherwise it
// is the string-table text when nStringId is nonzero, and otherwise the template text.
QString ExpectedStartText(const ControlItem& item) {
    for (const InitialNumber& number : GetInitialNumbers()) {
        if (number.nId == item.nId) {
            return QString::number(number.nValue);
        }
    }
    return item.nStringId != 0 ? QString::fromStdU16String(LoadStringText(item.nStringId))
                               : Text(item.pszTemplateText);
}

// Checks the widget type and start state that each kind requires. A failed ASSERT_NE returns from
// this function only, so the caller's loop goes on to the next control.
void ExpectKind(QWidget* pControl, const ControlItem& item) {
    switch (item.nKind) {
        case READONLY_EDIT:
        case NUMBER_EDIT:
        case EDIT: {
            auto* pEdit = qobject_cast<QLineEdit*>(pControl);
            ASSERT_NE(pEdit, nullptr);
            // Edits are read-only only for READONLY_EDIT and carry a validator only for
            // NUMBER_EDIT.
            EXPECT_EQ(pEdit->isReadOnly(), item.nKind == READONLY_EDIT);
            EXPECT_EQ(pEdit->validator() != nullptr, item.nKind == NUMBER_EDIT);
            if (item.nKind == NUMBER_EDIT) {
                // A digit string must be accepted whole and one containing a letter refused
                // outright.
                QString digits = "123", letters = "12a";
                int nPos = 0;
                EXPECT_EQ(pEdit->validator()->validate(digits, nPos), QValidator::Acceptable);
                EXPECT_EQ(pEdit->validator()->validate(letters, nPos), QValidator::Invalid);
            }
            EXPECT_EQ(pEdit->text(), ExpectedStartText(item));
            // Every edit kind, the read-only ones included, must be reachable with Tab.
            EXPECT_EQ(pEdit->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
            break;
        }
        case STATIC_TEXT: {
            auto* pLabel = qobject_cast<QLabel*>(pControl);
            ASSERT_NE(pLabel, nullptr);
            EXPECT_TRUE(pLabel->wordWrap());
            EXPECT_EQ(pLabel->text(), ExpectedStartText(item));
            break;
        }
        case PUSH_BUTTON: {
            auto* pButton = dynamic_cast<CWrappingPushButton*>(pControl);
            ASSERT_NE(pButton, nullptr);
            EXPECT_EQ(pButton->text(), ExpectedStartText(item));
            EXPECT_FALSE(pButton->autoDefault());
            break;
        }
        case GROUP_BOX: {
            auto* pGroup = qobject_cast<QGroupBox*>(pControl);
            ASSERT_NE(pGroup, nullptr);
            EXPECT_EQ(pGroup->title(), ExpectedStartText(item));
            // Group boxes pass mouse events to what lies behind them, so clicks reach the controls
            // they frame.
            EXPECT_TRUE(pGroup->testAttribute(Qt::WA_TransparentForMouseEvents));
            break;
        }
        case CHECK_BOX: {
            auto* pBox = qobject_cast<QCheckBox*>(pControl);
            ASSERT_NE(pBox, nullptr);
            EXPECT_EQ(pBox->text(), ExpectedStartText(item));
            break;
        }
    }
}

TEST(PanelDialog, EveryControlIsBuiltFromTheTableAndStartsAsItShould) {
    CSonvikDlg dlg;
    WithWindow(dlg, [&](CPanelWindow& window) {
        EXPECT_EQ(window.windowTitle(), "USB Dongle PELKO 2.5 Host Application");
        EXPECT_FALSE(window.windowIcon().isNull());
        EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        // The client size and each control's geometry are dialog-unit rectangles mapped with the
        // window's own base units, so the checks hold whatever font produced those units.
        const DialogBaseUnits base = window.BaseUnits();
        const PixelRect client = MapDialogRect(0, 0, kDialogWidth, kDialogHeight, base);
        EXPECT_EQ(window.size(), QSize(client.cx, client.cy));

        for (const ControlItem& item : GetPanelControls()) {
            SCOPED_TRACE(item.nId);
            QWidget* pControl = window.Control(item.nId);
            ASSERT_NE(pControl, nullptr);
            EXPECT_EQ(pControl->objectName(), QString("IDC_%1").arg(item.nId));
            const PixelRect rect = MapDialogRect(item.x, item.y, item.cx, item.cy, base);
            EXPECT_EQ(pControl->geometry(), QRect(rect.x, rect.y, rect.cx, rect.cy));
            EXPECT_TRUE(pControl->isVisible());
            EXPECT_TRUE(pControl->isEnabled());
            ExpectKind(pControl, item);
        }
        // Start states of the four check boxes.
        EXPECT_TRUE(window.CheckBox(IDC_AVAILABLE)->isChecked());
        EXPECT_FALSE(window.CheckBox(IDC_ROAM)->isChecked());
        EXPECT_TRUE(window.CheckBox(IDC_LAST_DIAL)->isChecked());
        EXPECT_FALSE(window.CheckBox(IDC_VOICE_RECOGNITION)->isChecked());
        // Focus starts on the USB name edit.
        EXPECT_EQ(window.focusWidget(), window.Control(IDC_USB_NAME));
    });
}

TEST(PanelDialog, TabOrderIsTemplateOrder) {
    CSonvikDlg dlg;
    WithWindow(dlg, [&](CPanelWindow& window) {
        // The expected tab order is every control except static text and group boxes, in table
        // order.
        std::vector<int> expected;
        for (const ControlItem& item : GetPanelControls()) {
            if (item.nKind != STATIC_TEXT && item.nKind != GROUP_BOX) {
                expected.push_back(item.nId);
            }
        }
        std::vector<int> chain;
        // Walks Qt's focus chain from the first expected control until it comes back there,
        // keeping widgets that take Tab focus; the cap of 100 ends a chain that never returns.
        // Widgets without a controlId property read as 0 and are removed below.
        QWidget* pWidget = window.Control(expected.front());
        do {
            if (pWidget->focusPolicy() & Qt::TabFocus) {
                chain.push_back(pWidget->property("controlId").toInt());
            }
            pWidget = pWidget->nextInFocusChain();
        } while (pWidget != window.Control(expected.front()) && chain.size() < 100);
        chain.erase(std::remove(chain.begin(), chain.end(), 0), chain.end());
        EXPECT_EQ(chain, expected);
    });
}

TEST(PanelDialog, AClickRaisesExactlyItsRequestAndNothingElse) {
    CSonvikDlg dlg;
    WithWindow(dlg, [&](CPanelWindow& window) {
        RequestFlags& flags = dlg.GetRequestFlags();
        // Each request's control is clicked twice, and exactly that request's flag must be raised,
        // so a second click does not lower it and a check box returns to its first state. The
        // flags are cleared before the next request.
        for (int i = 0; i < kPanelRequestCount; ++i) {
            SCOPED_TRACE(i);
            auto* pButton = qobject_cast<QAbstractButton*>(
                window.Control(GetRequestControlId(PanelRequest(i))));
            ASSERT_NE(pButton, nullptr);
            const bool bWasChecked = pButton->isChecked();
            QTest::mouseClick(pButton, Qt::LeftButton, {}, pButton->rect().center());
            QTest::mouseClick(pButton, Qt::LeftButton, {}, pButton->rect().center());
            for (int j = 0; j < kPanelRequestCount; ++j) {
                EXPECT_EQ(flags.IsRaised(PanelRequest(j)), i == j) << j;
            }
            EXPECT_EQ(pButton->isChecked(), bWasChecked);  // two clicks on a box: back again
            flags.ClearAll();
        }
        // A click on the last-dial box changes its state but raises no request.
        QTest::mouseClick(window.CheckBox(IDC_LAST_DIAL), Qt::LeftButton, {},
                          window.CheckBox(IDC_LAST_DIAL)->rect().center());
        EXPECT_FALSE(window.CheckBox(IDC_LAST_DIAL)->isChecked());
        for (int j = 0; j < kPanelRequestCount; ++j) {
            EXPECT_FALSE(flags.IsRaised(PanelRequest(j)));
        }
    });
}

TEST(PanelDialog, OperationsFromTheWorkerReachTheWindow) {
    CSonvikDlg dlg;
    WithWindow(dlg, [&](CPanelWindow& window) {
        // The worker reads these values: signal "300", an empty battery edit, a longer operator
        // name, roam checked and available only partially checked.
        window.Edit(IDC_SIGNAL)->setText("300");
        window.Edit(IDC_BATTERY)->clear();
        window.Edit(IDC_OPERATOR)->setText("Vexmor Mobile");
        window.CheckBox(IDC_ROAM)->setChecked(true);
        window.CheckBox(IDC_AVAILABLE)->setCheckState(Qt::PartiallyChecked);
        std::uint32_t nSignal = 0, nBattery = 9, nMemory = 0;
        WideText name;
        bool bAvailable = false, bRoaming = false, bLastDial = false;
        // Every call runs off the window's thread, so each one must be carried to that thread and,
        // for the getters, its result carried back.
        OnWorker([&] {
            dlg.SetUsbNameText(u"PELKO Dongle");
            dlg.SetDongleStateText(u"Connected");
            dlg.SetCallStateText(u"No Call");
            dlg.SetAudioStateText(u"Disconnected");
            nSignal = dlg.GetSignalStrength();
            nBattery = dlg.GetBatteryLevel();
            nMemory = dlg.GetMemoryDialLocation();
            name = dlg.GetNetworkOperator();
            bAvailable = dlg.IsNetworkAvailable();
            bRoaming = dlg.IsRoaming();
            bLastDial = dlg.IsLastDialEnabled();
            dlg.SetVoiceRecognitionCheck(true);
        });
        EXPECT_EQ(window.Edit(IDC_USB_NAME)->text(), "PELKO Dongle");
        EXPECT_EQ(window.Edit(IDC_DONGLE_STATE)->text(), "Connected");
        EXPECT_EQ(window.Edit(IDC_CALL_STATE)->text(), "No Call");
        EXPECT_EQ(window.Edit(IDC_AUDIO_STATE)->text(), "Disconnected");
        EXPECT_EQ(nSignal, 300u);
        // nBattery starts at 9, so a result of 0 shows that the empty edit was read rather than
        // the write being skipped.
        EXPECT_EQ(nBattery, 0u);
        EXPECT_EQ(nMemory, 1u);
        // The operator name comes back cut to its first nine characters.
        EXPECT_EQ(name, u"Vexmor Mo");
        EXPECT_TRUE(bAvailable);  // any state but unchecked
        EXPECT_TRUE(bRoaming);
        EXPECT_TRUE(bLastDial);
        EXPECT_TRUE(window.CheckBox(IDC_VOICE_RECOGNITION)->isChecked());
        // Checking the box from code raises no request, unlike a click.
        EXPECT_FALSE(dlg.GetRequestFlags().IsRaised(ToggleVoiceRecognition));
    });
}

TEST(PanelDialog, EnterClicksAFocusedButtonAndOtherwiseEndsTheDialog) {
    CSonvikDlg dlg;
    WithWindow(dlg, [&](CPanelWindow& window) {
        // Return on a focused push button clicks it and leaves the window open, while Enter on an
        // edit accepts the dialog.
        window.Control(IDC_INCOMING_CALL)->setFocus();
        QTest::keyClick(window.Control(IDC_INCOMING_CALL), Qt::Key_Return);
        EXPECT_TRUE(dlg.GetRequestFlags().IsRaised(PlaceIncomingCall));
        EXPECT_TRUE(window.isVisible());
        window.Control(IDC_SIGNAL)->setFocus();
        QTest::keyClick(window.Control(IDC_SIGNAL), Qt::Key_Enter);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Accepted);
    });
    WithWindow(dlg, [&](CPanelWindow& window) {
        // Return on a focused check box ends the dialog and raises no roam request.
        window.Control(IDC_ROAM)->setFocus();
        QTest::keyClick(window.Control(IDC_ROAM), Qt::Key_Return);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(dlg.GetRequestFlags().IsRaised(ToggleRoam));
    });
    WithWindow(dlg, [&](CPanelWindow& window) {
        // Escape rejects the dialog.
        QTest::keyClick(window.Control(IDC_USB_NAME), Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.result(), QDialog::Rejected);
    });
}

// A worker's operation whose effect on the window comes back to the panel, as a slot reading a
// box it has just been told to set, must not lock the panel against itself.
TEST(PanelDialog, AnOperationThatComesBackToThePanelDoesNotHang) {
    CSonvikDlg dlg;
    WithWindow(dlg, [&](CPanelWindow& window) {
        bool bSeen = false;
        // The slot runs on the window's thread when the box toggles and calls IsRoaming while the
        // worker's SetCheck is still in progress, so the test hangs if that call waits on the one
        // under way.
        QObject::connect(window.CheckBox(IDC_ROAM), &QCheckBox::toggled, &window,
                         [&] { bSeen = dlg.IsRoaming(); });
        // SetCheck must report success once the box is set.
        OnWorker([&] { EXPECT_TRUE(dlg.SetCheck(IDC_ROAM, true)); });
        EXPECT_TRUE(bSeen);
    });
}

}  // namespace
}  // namespace sonvik::qt
