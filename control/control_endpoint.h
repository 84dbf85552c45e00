#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvik {

class CControlHub;

// A local endpoint that clients of the control protocol attach to: a Unix socket on Linux, a
// named pipe on Windows. Only the user who started the program may connect, and only from this
// machine. It serves the hub's clients from Start until it goes.
class IControlServer {
  public:
    virtual ~IControlServer() = default;
    // Serves from now on. Until then a client may connect and waits for its hello: the program
    // starts serving once its window is open, so that no request finds the panel closed.
    virtual void Start() = 0;
    // What a client connects to, as --list shows it.
    virtual std::string Endpoint() const = 0;
};

// The dongle's path in a hello line; empty when it names none or is no hello.
std::string HelloDonglePath(std::string_view helloLine);

}  // namespace sonvik
