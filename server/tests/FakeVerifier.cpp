// TEST DOUBLE, never what the service runs: a stand-in for ovalith-verifier that speaks its
// protocol, for the tests of the queue and pool mechanics only (a full queue, a worker that
// hangs or dies, a worker restarted). Its "replays" are text lines:
//   "FAKE SCORE CLAIMED SEED DIGEST"   -> valid; matches when SCORE == CLAIMED
//   "SLEEP MS ..."                     -> sleeps, then answers as FAKE with the rest
//   "CRASH"                            -> exits without answering
//   anything else                      -> invalid, "not a fake replay"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

int main() {
  for (;;) {
    unsigned char header[4];
    if (std::fread(header, 1, 4, stdin) != 4) return 0;
    const std::uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) | (std::uint32_t{header[3]} << 24);
    std::string text(size, '\0');
    if (size > 0 && std::fread(text.data(), 1, size, stdin) != size) return 1;
    std::istringstream in(text);
    std::string word;
    in >> word;
    if (word == "CRASH") std::_Exit(3);
    if (word == "SLEEP") {
      int ms = 0;
      in >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      in >> word;
    }
    long long score = 0, claimed = 0;
    unsigned long long seed = 0;
    std::string digest;
    if (word != "FAKE" || !(in >> score >> claimed >> seed >> digest)) {
      std::printf("{\"valid\":false,\"reason\":\"not a fake replay\"}\n");
    } else {
      std::printf("{\"valid\":true,\"reason\":\"\",\"seed\":%llu,\"claimed\":{\"score\":%lld,\"frames\":10,\"digest\":\"%s\"},"
                  "\"simulated\":{\"score\":%lld,\"frames\":10,\"digest\":\"%s\"},\"matches\":%s,\"ended\":true}\n",
                  seed, claimed, digest.c_str(), score, digest.c_str(), score == claimed ? "true" : "false");
    }
    std::fflush(stdout);
  }
}
