#pragma once
// SDL and the system libraries it opens for a window and sound print their own complaints on
// stderr: without a sound card ALSA writes eight lines before the game's one warning, and
// Wayland's client library one more without a runtime folder. The game says what matters in
// its own words; this keeps their lines out of the terminal (the runner's --verbose does not
// call it).

namespace ovl {

// Before SDL opens its video or audio drivers. Each library is given a handler that drops its
// messages (SDL's log output, ALSA's error handler, Wayland's client log handler); a library
// that is not there is simply skipped.
void QuietSystemLibraries();

}  // namespace ovl
