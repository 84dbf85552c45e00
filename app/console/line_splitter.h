#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonvik {

// Cuts a stream of text, as it arrives in pieces, into lines without their line ends.
class CLineSplitter {
  public:
    // Hands every line the piece completes to onLine.
    template <typename OnLine>
    void Feed(std::string_view piece, OnLine onLine) {
        m_pending.append(piece);
        std::size_t nStart = 0;
        for (auto nEnd = m_pending.find('\n'); nEnd != std::string::npos;
             nEnd = m_pending.find('\n', nStart)) {
            onLine(std::string_view(m_pending).substr(nStart, nEnd - nStart));
            nStart = nEnd + 1;
        }
        m_pending.erase(0, nStart);
    }

    // The last line, when the stream ended without its line end.
    template <typename OnLine>
    void Finish(OnLine onLine) {
        if (!m_pending.empty()) {
            onLine(std::string_view(m_pending));
            m_pending.clear();
        }
    }

  private:
    std::string m_pending;
};

}  // namespace sonvik
