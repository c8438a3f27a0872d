// What the emulated PC's services cost in emulated time. Every service call
// charges its cost to the machine's clock; real time keeps pace with it. These
// figures make the programs behave like they did on a period PC: a menu redraw
// of about 200 ms (so a normal click acts once and a held button repeats about
// five times a second), intro scrolls of about two seconds, and busy-polling
// loops that leave the real CPU idle.
#pragma once

#include <cstdint>

namespace platform::cost {

inline constexpr std::int64_t kMicro = 1000;     // ns
inline constexpr std::int64_t kMilli = 1000000;  // ns

// A call of the mouse driver or a keyboard test.
inline constexpr std::int64_t kDriverCall = 30 * kMicro;
// Any other service call, before what it draws.
inline constexpr std::int64_t kServiceCall = 2 * kMicro;
// One pixel written to a framebuffer.
inline constexpr std::int64_t kPixel = 250;
// A stroked-font text: setting up the call, and each character at size 1;
// a character at size s costs s times as much.
inline constexpr std::int64_t kTextCall = 500 * kMicro;
inline constexpr std::int64_t kTextCharPerSize = 17 * kMicro;
// Opening a display mode (loading the driver, clearing the screen).
inline constexpr std::int64_t kModeSet = 20 * kMilli;

// Pacing: the host sleeps once the clock runs this far ahead of real time, and
// gives up catching up once real time runs this far ahead of the clock.
inline constexpr std::int64_t kSleepAhead = 1 * kMilli;
inline constexpr std::int64_t kGiveUpLate = 20 * kMilli;

// Waiting for the player: once input calls have given the same answers for this
// long with no other service between them, the host waits for the next input
// event instead (for at most the bound, so that signals and the close request
// are still seen). A menu's wait for a click starts within a few milliseconds,
// while a loop that draws or pauses between its looks never qualifies.
inline constexpr std::int64_t kIdleRun = 2 * kMilli;
inline constexpr std::int64_t kInputWaitBound = 1000 * kMilli;

// How often the host's input is looked at while the clock runs ahead and no
// input wakes the host sooner. Waking more often would show nothing new, and
// each wake-up costs a host on a real display (1 ms cost 2% of a core, 8 ms
// well under 1%); the grain of a single pause is this. A pause longer than it
// skips the looks within it (input ends every host's sleep by itself) and
// wakes the host once, at the first look at or after its end.
inline constexpr std::int64_t kLookPeriod = 8 * kMilli;
// A program running late still lets the host sleep (yield) this often: the
// page paints and takes its events only then.
inline constexpr std::int64_t kYieldPeriod = 16 * kMilli;
// How long at most a program's last text screen stays shown.
inline constexpr std::int64_t kKeepTextScreen = 10'000 * kMilli;

}  // namespace platform::cost
