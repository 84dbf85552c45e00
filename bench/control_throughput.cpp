// How many events a second the control socket delivers to one client, none lost: the hub
// publishes notes as fast as it can to a client that reads them on its own thread through the
// real Unix socket server.
//   sonvik_control_throughput [EVENTS]
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "control/linux/unix_socket_server.h"
#include "support/recording_console_panel.h"

using namespace sonvik;

int main(int argc, char** argv) {
    // This many notes are published, 500000 unless given as the first argument.
    const long nEvents = argc > 1 ? std::atol(argv[1]) : 500000;
    test::RecordingConsolePanel panel;
    CControlHub hub({panel, nullptr, nullptr, "bench"});
    // The process ID in the path keeps concurrent runs from sharing a socket.
    const std::string path = "/tmp/sonvik-bench-" + std::to_string(getpid()) + ".sock";
    std::string error;
    auto pServer = CUnixSocketServer::Listen(hub, path, error);
    if (pServer == nullptr) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // address is zeroed and one byte is held back, so sun_path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return 1;
    }
    long nNotes = 0;
    long nLost = 0;
    std::chrono::steady_clock::time_point last;
    // This splits the received bytes into lines, counts note events and adds up the counts in lost
    // events. It stops after nEvents notes or when recv returns 0 or an error.
    std::thread reader([&] {
        std::string pending;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t nRead = recv(fd, buffer, sizeof buffer, 0);
            if (nRead <= 0) {
                return;
            }
            pending.append(buffer, static_cast<std::size_t>(nRead));
            std::size_t nAt = 0;
            for (std::size_t nEnd; (nEnd = pending.find('\n', nAt)) != std::string::npos;
                 nAt = nEnd + 1) {
                const std::string_view line(pending.data() + nAt, nEnd - nAt);
                if (line.find("\"event\":\"note\"") != std::string_view::npos) {
                    last = std::chrono::steady_clock::now();
                    if (++nNotes == nEvents) {
                        return;
                    }
                } else if (line.find("\"event\":\"lost\"") != std::string_view::npos) {
                    // The 8 skips the characters of "\"count\":" to reach the number.
                    nLost += std::atol(line.data() + line.find("\"count\":") + 8);
                }
            }
            pending.erase(0, nAt);
        }
    });
    // Publishing starts only after the hub counts the client, so no note is published before it is
    // connected.
    while (hub.ClientCount() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < nEvents; ++i) {
        hub.OnNote("dongle closed for a fresh start, as a note of ordinary length");
    }
    hub.Close();
    reader.join();
    close(fd);
    // The time runs from the first publish to the arrival of the last note, not to the join.
    const double seconds = std::chrono::duration<double>(last - start).count();
    std::printf("%ld events delivered, %ld lost, in %.3f s: %.0f events a second\n", nNotes, nLost,
                seconds, static_cast<double>(nNotes) / seconds);
    // The exit code is 0 only when every note arrived and none was reported lost.
    return nLost == 0 && nNotes == nEvents ? 0 : 1;
}
