#include "app/Monkey.h"

#include <cmath>
#include <iterator>

namespace ovl {

namespace {
// Out of every hundred events: taps on the screen, presses of a control, and the back key,
// which quits from the menu and the game-over screen, so it stays rare.
constexpr double TAP_SHARE = 0.70;
constexpr double BACK_SHARE = 0.02;
}  // namespace

Monkey::Monkey(double eventsPerSecond, std::uint64_t seed)
    // A fixed odd constant keeps the monkey's stream apart from the game's, seeded the same.
    : rate(eventsPerSecond), state(seed ^ 0x6d6f6e6b65793a29ULL) {}

// SplitMix64: tiny, fast, and the same numbers on every platform and standard library.
std::uint64_t Monkey::NextBits() {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

double Monkey::Uniform() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

std::optional<MonkeyEvent> Monkey::Next(double dt, int width, int height,
                                        const std::map<std::string, GameObject*>& controls) {
  const double chance = 1.0 - std::exp(-rate * dt);
  if (Uniform() >= chance) return std::nullopt;
  const double kind = Uniform();
  MonkeyEvent event;
  if (kind < BACK_SHARE) {
    event.kind = MonkeyEvent::Kind::Back;
    return event;
  }
  if (kind < BACK_SHARE + TAP_SHARE || controls.empty()) {
    event.kind = MonkeyEvent::Kind::Tap;
    // Pixel centres, so every tap lies on the screen as a script's must.
    event.position = {static_cast<float>(std::floor(Uniform() * width)) + 0.5f,
                      static_cast<float>(std::floor(Uniform() * height)) + 0.5f};
    return event;
  }
  // Taken from the map at run time, so a control added to the scene is pressed too.
  auto it = controls.begin();
  std::advance(it, static_cast<std::ptrdiff_t>(NextBits() % controls.size()));
  event.kind = MonkeyEvent::Kind::Press;
  event.control = it->first;
  return event;
}

}  // namespace ovl
