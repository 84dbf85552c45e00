/*
 * Reads a field's text or a box's state through the binding and keeps each successful read per
 * control under one mutex, so a read with no window answers the last value seen.
 */
#include "panel/control_panel.h"

namespace sonvik {

WideText CControlPanel::FieldText(int nId, std::size_t nMaxUnits) {
    std::optional<WideText> text = ReadFieldText(nId, nMaxUnits);
    std::lock_guard lock(m_lastReadMutex);
    if (text) {
        m_lastTexts[nId] = *text;
        return *std::move(text);
    }
    // A control never read before answers an empty text, because operator[] inserts one.
    return m_lastTexts[nId];
}

bool CControlPanel::IsBoxChecked(int nId) {
    const std::optional<bool> bChecked = ReadBoxCheck(nId);
    std::lock_guard lock(m_lastReadMutex);
    if (bChecked) {
        m_lastChecks[nId] = *bChecked;
        return *bChecked;
    }
    return m_lastChecks[nId];
}

}  // namespace sonvik
