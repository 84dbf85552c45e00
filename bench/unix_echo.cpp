// The floor for the control socket's latency: a bare Unix-socket server that answers each line
// with a line of the given size, nothing else.
//   sonvik_unix_echo PATH ANSWER_BYTES
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const int fdListen = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (bind(fdListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fdListen, 1) != 0) {
        return 1;
    }
    const int fd = accept(fdListen, nullptr, nullptr);
    std::string answer(static_cast<std::size_t>(std::atoi(argv[2])) - 1, 'x');
    answer += '\n';
    char buffer[65536];
    for (ssize_t nRead; (nRead = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        for (ssize_t i = 0; i < nRead; ++i) {
            if (buffer[i] == '\n' && send(fd, answer.data(), answer.size(), 0) < 0) {
                return 1;
            }
        }
    }
    unlink(argv[1]);
    return 0;
}
