// What the browser host and its page side (the host's scripts and the page's)
// pass each other by number. Each list is written once, as a list macro of
// (constant, name) pairs: the enum here is made from it, and so is the object
// of names the scripts read from host_constants.js, which the build writes
// (platform/tools/web_constants.cpp) from these lists and those of the
// platform headers (the modifier bits, the game controllers' buttons and
// axes). A kind added to a list has its name in the scripts with it.
#pragma once

// The enumerators of a list of (constant, name) pairs, and of one of bits,
// (constant, name, value).
#define WEB_ENUMERATOR(constant, name) constant,
#define WEB_BIT(constant, name, value) constant = value,

namespace platform::web {

// An event the page queues for the program: its kind first, then up to
// kEventFields - 1 numbers. kNoEvent: the queue is empty.
#define WEB_EVENTS(X)        \
  X(kNoEvent, none)          \
  X(kKey, key)               \
  X(kMove, move)             \
  X(kButton, button)         \
  X(kReleaseAll, releaseAll) \
  X(kStop, stop)             \
  X(kPadButton, padButton)   \
  X(kPadAxis, padAxis)       \
  X(kPadGone, padGone)
enum Event : int { WEB_EVENTS(WEB_ENUMERATOR) };
inline constexpr int kEventFields = 7;

// What a key press is to the page (web_key_action): the browser's (a shortcut
// it keeps), the program's (kept from the browser), or the display's
// (fullscreen).
#define WEB_KEY_ACTIONS(X)      \
  X(kKeyForBrowser, forBrowser) \
  X(kKeyForProgram, forProgram) \
  X(kKeyForFullscreen, forFullscreen)
enum KeyAction : int { WEB_KEY_ACTIONS(WEB_ENUMERATOR) };

// How the program's sleep in the page (web_wait) ended, as bits: by an event
// or a frame due (else at its latest), and drawn out to an animation frame.
#define WEB_WAKES(X)         \
  X(kWokenByPage, byPage, 1) \
  X(kWokenDrawnOut, drawnOut, 2)
enum Woken : int { WEB_WAKES(WEB_BIT) };

// The kind of a line about a replay (web_replay_line, and the worker's
// web_worker_line): the file cannot be used, the replay went apart from its
// recording, it matched it to its end, or the worker's replay at full speed
// reproduced it on this build.
#define WEB_REPLAY_LINES(X)    \
  X(kReplayUnusable, unusable) \
  X(kReplayDesync, desync)     \
  X(kReplayMatched, matched)   \
  X(kReplayVerified, verified)
enum ReplayLine : int { WEB_REPLAY_LINES(WEB_ENUMERATOR) };

// The screenshot (web_screenshot): the picture the page shows, as ints: its
// size, its pixels a unit across and down as a PNG's pHYs says their shape
// (equal for square pixels), and the address of its RGBA in the module's
// memory.
#define WEB_STILL_FIELDS(X) \
  X(kStillWidth, width)     \
  X(kStillHeight, height)   \
  X(kStillAcross, across)   \
  X(kStillDown, down)       \
  X(kStillPixels, pixels)
enum StillField : int { WEB_STILL_FIELDS(WEB_ENUMERATOR) kStillFields };

}  // namespace platform::web
