#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sonvik {

// Cuts a stream of text, as it arrives in pieces, into lines without their line ends. A line
// may be at most kMaxLineLength bytes: a longer one is reported once and dropped up to its end,
// so that input with no line end cannot grow the program's memory.
class CLineSplitter {
  public:
    static constexpr std::size_t kMaxLineLength = 4096;

    // Hands every line the piece completes to onLine, and calls onOverlong once for each line
    // that grew past the limit.
    template <typename OnLine, typename OnOverlong>
    void Feed(std::string_view piece, OnLine onLine, OnOverlong onOverlong) {
        while (!piece.empty()) {
            const std::size_t nEnd = piece.find('\n');
            const std::string_view part = piece.substr(0, nEnd);
            if (!m_bDropping) {
                m_pending.append(part.substr(0, kMaxLineLength + 1 - m_pending.size()));
                if (m_pending.size() > kMaxLineLength) {
                    m_pending.clear();
                    m_bDropping = true;
                    onOverlong();
                }
            }
            if (nEnd == std::string_view::npos) {
                return;
            }
            if (!m_bDropping) {
                onLine(std::string_view(m_pending));
            }
            m_pending.clear();
            m_bDropping = false;
            piece.remove_prefix(nEnd + 1);
        }
    }

    // The last line, when the stream ended without its line end.
    template <typename OnLine>
    void Finish(OnLine onLine) {
        if (!m_pending.empty() && !m_bDropping) {
            onLine(std::string_view(m_pending));
        }
        m_pending.clear();
        m_bDropping = false;
    }

  private:
    std::string m_pending;
    bool m_bDropping = false;
};

}  // namespace sonvik
