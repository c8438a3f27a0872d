// What the browser host and its page side (the host's scripts) pass each other
// by number: the kinds of the events the page queues, how many numbers each
// carries, and what a key is to the page. The scripts read them from
// host_constants.js, which the build writes from this header and the platform
// headers (platform/tools/web_constants.cpp), so no number is typed twice.
#pragma once

namespace platform::web {

// An event the page queues for the program: its kind first, then up to six
// numbers.
enum Event : int {
  kNoEvent,
  kKey,
  kMove,
  kButton,
  kReleaseAll,
  kStop,
  kPadButton,
  kPadAxis,
  kPadGone
};
inline constexpr int kEventFields = 7;

// What a key press is to the page (web_key_action): the browser's (a shortcut
// it keeps), the program's (kept from the browser), or the display's
// (fullscreen).
enum KeyAction : int { kKeyForBrowser, kKeyForProgram, kKeyForFullscreen };

}  // namespace platform::web
