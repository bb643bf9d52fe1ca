// ovalith-server: the online score board. See the README's "Score service" section and
// server/openapi.yaml.

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "server/ScoreService.h"
#include "server/ServerConfig.h"

// Returns 0 after making the secrets or after a normal stop, 1 for an exception caught here, and
// the parser's own code when it gave no configuration.
int main(int argc, char** argv) {
  auto parsed = ovl::server::ParseCommandLine(argc, argv);
  if (!parsed.initRedisFolder.empty()) {
    try {
      ovl::server::InitRedisSecrets(parsed.initRedisFolder);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ovalith-server: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if (!parsed.config) {
    if (!parsed.message.empty()) std::fprintf(stderr, "%s\n", parsed.message.c_str());
    return parsed.exitCode;
  }
  try {
    // Stop on SIGINT and SIGTERM: a thread waits for them, so the service stops outside any
    // signal handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the service is built, because threads inherit the mask: one with the signals
    // open could take the default action and end the process before sigwait sees them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    ovl::server::ScoreService service(*parsed.config);
    const int port = service.Bind();
    if (!parsed.config->portFile.empty()) {
      // Written aside and renamed, so whoever waits for the port file never reads it half-written.
      const std::string temporary = parsed.config->portFile + ".tmp";
      std::ofstream(temporary) << port << "\n";
      std::rename(temporary.c_str(), parsed.config->portFile.c_str());
    }
    std::fprintf(stderr, "ovalith-server: listening on %s:%d\n", parsed.config->listen.host.c_str(), port);
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&signals, &signal);
      service.Stop();
    });
    service.Serve();
    // If Serve() returned without a signal, the waiter still sits in sigwait and join() would
    // hang; this SIGTERM releases it.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ovalith-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
