// A dongle model on the device side of a USB gadget (/dev/hidgN): the kernel's dummy host and
// device controllers join it to a real USB device, which usbhid binds and hidraw serves, so that
// the program meets the dongle as a user's machine shows it. It answers as the uhid model's call
// mode does:
//   sonvik_gadget_model /dev/hidg0   link connected when the host arrives; an incoming call
//                                    answered, the call list asked for once it is active, then
//                                    hung up; audio up and down with it
// Every report the host sends and every report the model sends is printed, one line each
// ("MODEL received 02 00 01 ...", "MODEL sent 02 00 04 ..."), so that the test can compare them
// with the program's trace.
//   sonvik_gadget_model /dev/hidg0 unplug UDC_FILE UDC
//                                    the same, but once the call is active the gadget is unbound
//                                    from its controller (unplugged) and bound again 700 ms later
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kReportSize = 19;  // the report ID and 18 bytes

void Print(const char* pszWhat, const std::uint8_t* pReport, std::size_t nSize) {
    std::printf("%s", pszWhat);
    for (std::size_t i = 0; i < nSize; ++i) {
        std::printf(" %02x", pReport[i]);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void Send(int fd, std::initializer_list<std::uint8_t> leading) {
    std::vector<std::uint8_t> report(leading);
    report.resize(kReportSize);
    if (::write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size())) {
        std::perror("MODEL write");
        return;
    }
    Print("MODEL sent", report.data(), report.size());
}

bool Is(const std::uint8_t* pReport, std::uint8_t nCommand, std::uint8_t nSubCode) {
    return pReport[0] == 2 && pReport[1] == nCommand && pReport[2] == nSubCode;
}

// Set in unplug mode: the gadget's UDC file and the controller it is bound to.
std::string g_udcFile;
std::string g_udc;
bool g_bReplugged = false;

void Replug() {
    std::ofstream(g_udcFile) << "\n";
    std::this_thread::sleep_for(700ms);
    std::ofstream(g_udcFile) << g_udc << "\n";
}

void React(int fd, const std::uint8_t* pReport) {
    if (Is(pReport, 0x00, 0x01)) {  // the host arrives
        Send(fd, {2, 0x00, 0x04});  // link: connected
    } else if (Is(pReport, 0x02, 0x01)) {
        std::this_thread::sleep_for(200ms);
        Send(fd, {2, 0x01, 0x00});  // answer
    } else if (Is(pReport, 0x02, 0x03)) {
        Send(fd, {2, 0x02, 0x02});  // audio up
        std::this_thread::sleep_for(300ms);
        if (g_udcFile.empty()) {
            Send(fd, {2, 0x01, 0x05});  // the call list
        } else if (!g_bReplugged) {
            g_bReplugged = true;
            Replug();
        }
    } else if (Is(pReport, 0x08, 0x02)) {
        // The call list's end; hung up only now, since without an OUT endpoint the gadget keeps
        // one output report at a time, and a model asleep would lose the list's entries.
        Send(fd, {2, 0x01, 0x01});  // hang up
    } else if (Is(pReport, 0x02, 0x00)) {
        Send(fd, {2, 0x02, 0x01});  // audio down
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* pszDevice = argc > 1 ? argv[1] : "/dev/hidg0";
    if (argc > 4 && std::string(argv[2]) == "unplug") {
        g_udcFile = argv[3];
        g_udc = argv[4];
    }
    const int fd = ::open(pszDevice, O_RDWR);
    if (fd < 0) {
        std::perror(pszDevice);
        return 1;
    }
    std::uint8_t report[64];
    for (;;) {
        const ssize_t nRead = ::read(fd, report, sizeof report);
        if (nRead < 0 && (errno == ESHUTDOWN || errno == EINTR)) {
            continue;  // unplugged for a moment
        }
        if (nRead <= 0) {
            std::perror("MODEL read");
            return 1;
        }
        Print("MODEL received", report, static_cast<std::size_t>(nRead));
        if (nRead >= 3) {
            React(fd, report);
        }
    }
}
