#pragma once

#include <map>

#include "panel/console_panel.h"

namespace sonvik::test {

// The operator's side of a panel with no window: it keeps the texts it is given and answers
// every click and check as done.
class RecordingConsolePanel : public IConsolePanel {
  public:
    bool ClickControl(int) override { return true; }
    bool SetControlText(int nId, const WideText& text) override {
        m_texts[nId] = text;
        return true;
    }
    bool SetCheck(int, bool) override { return true; }
    WideText GetControlText(int nId) override { return m_texts[nId]; }
    bool CloseWindow() override { return true; }

    std::map<int, WideText> m_texts;
};

}  // namespace sonvik::test
