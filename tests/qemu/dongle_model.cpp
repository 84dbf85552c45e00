// A dongle model for the virtual machine: uhid devices that answer the host as a dongle would,
// so that the real program can be run against several of them and against many replugs (a whole
// call runs against a USB gadget instead: gadget_model.cpp).
//   sonvik_dongle_model idle COUNT      COUNT dongles (serials MODEL1, MODEL2, ...) that only
//                                       answer with link and audio states; SIGUSR1 unplugs the
//                                       last and plugs it in again
//   sonvik_dongle_model soak CYCLES PID unplugs and replugs its dongle CYCLES times (after a
//                                       warm-up), each once the program PID has announced
//                                       itself, and compares the program's open descriptors and
//                                       resident memory before and after
// Every dongle reports the link connected when the host arrives, audio up in an active call and
// down when the call ends.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hid/linux/fake_sysfs.h"
#include "uhid_dongle.h"

namespace {

using namespace std::chrono_literals;
using sonvik::vm::CUhidDongle;
using sonvik::vm::ReceivedReport;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kVendor = 0x0A12;
constexpr std::uint32_t kProduct = 0x1004;

bool Is(const ReceivedReport& report, std::uint8_t nCommand, std::uint8_t nSubCode) {
    return report.data.size() >= 3 && report.data[0] == 2 && report.data[1] == nCommand &&
           report.data[2] == nSubCode;
}

// One dongle and what it does with the host's reports.
class CModelDongle {
  public:
    explicit CModelDongle(int nNumber)
        : m_device("Sonvik Model Dongle", kVendor, kProduct,
                   sonvik::linux_hid::test::kDongleDescriptor, "MODEL" + std::to_string(nNumber),
                   "vm-dongle-" + std::to_string(nNumber)) {
        m_device.Unplug();  // plugged again with the reactions in place
        m_device.m_onReport = [this](const ReceivedReport& report) { OnReport(report); };
        m_device.Plug();
    }

    // Waits for the host to announce itself again (HostPresence present); false after 30 s.
    bool WaitForHost(std::size_t nAnnouncements) {
        std::unique_lock lock(m_mutex);
        return m_hostArrived.wait_for(lock, 30s, [&] { return m_nHostArrivals >= nAnnouncements; });
    }
    void Replug(std::chrono::milliseconds away) {
        m_device.Unplug();
        std::this_thread::sleep_for(away);
        m_device.Plug();
    }

  private:
    // A whole input report: the kernel drops one shorter than the descriptor says.
    void Send(std::initializer_list<std::uint8_t> leading) {
        std::vector<std::uint8_t> report(leading);
        report.resize(sonvik::kReportSize);
        m_device.SendInput(report);
    }

    void OnReport(const ReceivedReport& report) {
        if (std::getenv("SONVIK_MODEL_VERBOSE") != nullptr) {
            std::printf("MODEL received type %u:", report.nEventType);
            for (const std::uint8_t nByte : report.data) {
                std::printf(" %02x", nByte);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        if (Is(report, 0x00, 0x01)) {  // the host arrives
            {
                std::lock_guard lock(m_mutex);
                ++m_nHostArrivals;
            }
            m_hostArrived.notify_all();
            Send({2, 0x00, 0x04});            // link: connected
        } else if (Is(report, 0x02, 0x03)) {  // a call active: audio up
            Send({2, 0x02, 0x02});
        } else if (Is(report, 0x02, 0x00)) {
            Send({2, 0x02, 0x01});  // audio down
        }
    }

    CUhidDongle m_device;
    std::mutex m_mutex;
    std::condition_variable m_hostArrived;
    std::size_t m_nHostArrivals = 0;
};

std::size_t CountOpenDescriptors(pid_t pid) {
    std::size_t nCount = 0;
    if (DIR* pDir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            nCount += pEntry->d_name[0] != '.';
        }
        ::closedir(pDir);
    }
    return nCount;
}

// What the descriptors are, for a soak that finds their count changed.
std::string DescribeDescriptors(pid_t pid) {
    std::string text;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* pDir = ::opendir(dir.c_str())) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            char szTarget[256] = {};
            if (pEntry->d_name[0] != '.' && ::readlink((dir + "/" + pEntry->d_name).c_str(),
                                                       szTarget, sizeof szTarget - 1) > 0) {
                text.append(" ").append(pEntry->d_name).append("=").append(szTarget);
            }
        }
        ::closedir(pDir);
    }
    return text;
}

long ResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// The program at rest: its descriptors and resident memory, the least of a few looks, so that a
// file opened for a moment (the product name, a listing) is not counted.
struct Footprint {
    std::size_t nFds;
    long nRssKb;
};

Footprint Measure(pid_t pid) {
    Footprint least{~std::size_t{0}, 0};
    std::vector<long> rss;
    for (int i = 0; i < 5; ++i) {
        least.nFds = std::min(least.nFds, CountOpenDescriptors(pid));
        rss.push_back(ResidentKilobytes(pid));
        std::this_thread::sleep_for(200ms);
    }
    std::sort(rss.begin(), rss.end());
    least.nRssKb = rss[rss.size() / 2];
    return least;
}

// The cycles before the measured ones: every path of an unplug and a replug has run, and the
// program has settled (its resident memory grows in the first few dozen cycles, as code and
// allocator pages are first touched, then stays flat), so that only what the cycles themselves
// keep is counted.
constexpr int kWarmUpCycles = 100;
constexpr long kLogBoundKb = 2048;

int Soak(int nCycles, pid_t pid) {
    CModelDongle dongle(1);
    if (!dongle.WaitForHost(1)) {
        std::puts("SOAK the program never announced itself");
        return 1;
    }
    std::size_t nAnnouncements = 1;
    int nReannounced = 0;
    const auto cycle = [&] {
        dongle.Replug(20ms);
        nReannounced += dongle.WaitForHost(++nAnnouncements);
    };
    for (int i = 0; i < kWarmUpCycles; ++i) {
        cycle();
    }
    const Footprint before = Measure(pid);
    std::printf("SOAK descriptors before:%s\n", DescribeDescriptors(pid).c_str());
    nReannounced = 0;
    const auto start = Clock::now();
    for (int i = 1; i <= nCycles; ++i) {
        cycle();
        if (i % 100 == 0) {
            std::printf("SOAK cycle %d: fds %zu rss_kb %ld\n", i, CountOpenDescriptors(pid),
                        ResidentKilobytes(pid));
            std::fflush(stdout);
        }
    }
    const double msPerReplug =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count() / nCycles;
    const Footprint after = Measure(pid);
    std::printf("SOAK descriptors after:%s\n", DescribeDescriptors(pid).c_str());
    const std::size_t nFdsBefore = before.nFds;
    const std::size_t nFdsAfter = after.nFds;
    const long nRssBefore = before.nRssKb;
    const long nRssAfter = after.nRssKb;
    std::printf(
        "SOAK after %d warm-up cycles: cycles %d reannounced %d fds %zu -> %zu rss_kb %ld -> %ld "
        "ms_per_replug %.0f\n",
        kWarmUpCycles, nCycles, nReannounced, nFdsBefore, nFdsAfter, nRssBefore, nRssAfter,
        msPerReplug);
    // The window's log keeps the newest 10,000 lines (about a megabyte): it fills during the
    // soak, a dozen lines a cycle, and then stays full. Anything past that is kept by the cycles.
    // A descriptor closed meanwhile (one a library held since start-up) is no leak.
    const long nPageKb = ::sysconf(_SC_PAGESIZE) / 1024;
    const bool bSteady = nReannounced == nCycles && nFdsAfter <= nFdsBefore &&
                         nRssAfter - nRssBefore <= kLogBoundKb + nPageKb &&
                         nRssBefore - nRssAfter <= nPageKb;
    return bSteady ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "soak" && argc == 4) {
        return Soak(std::atoi(argv[2]), static_cast<pid_t>(std::atoi(argv[3])));
    }
    if (mode != "idle") {
        std::fputs("usage: sonvik_dongle_model idle COUNT|soak CYCLES PID\n", stderr);
        return 2;
    }
    // Until it is told to stop: SIGTERM or SIGINT.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    {
        std::vector<std::unique_ptr<CModelDongle>> dongles;
        const int nCount = mode == "idle" && argc > 2 ? std::atoi(argv[2]) : 1;
        for (int i = 1; i <= nCount; ++i) {
            dongles.push_back(std::make_unique<CModelDongle>(i));
        }
        std::printf("MODEL ready: %d dongle(s), %s\n", nCount, mode.c_str());
        std::fflush(stdout);
        int nSignal = 0;
        while (sigwait(&signals, &nSignal) == 0 && nSignal == SIGUSR1) {
            dongles.back()->Replug(500ms);
            std::printf("MODEL replugged MODEL%d\n", nCount);
            std::fflush(stdout);
        }
    }
    return 0;
}
