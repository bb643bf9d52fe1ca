#pragma once
// Services that do not answer, for the online client's tests and benchmark: a loopback listener
// that takes connections into its backlog and never says a word (a service that hangs), and a
// loopback port nothing listens on (a service that is down). Both on ports the system picks.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace ovl::test {

class SilentListener {
 public:
  SilentListener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    listening = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(fd, 64) == 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port = ntohs(address.sin_port);
  }
  ~SilentListener() {
    if (fd >= 0) ::close(fd);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  bool Listening() const { return listening; }
  int Port() const { return port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

 private:
  int fd = -1;
  int port = 0;
  bool listening = false;
};

// A port that nothing listens on: listened on, then let go.
inline int DeadPort() {
  const SilentListener listener;
  return listener.Port();
}

}  // namespace ovl::test
