// The keyboard: a BIOS-style buffer of 15 keys.
#pragma once

namespace platform {

// A character waits (it is not taken).
bool KEYPRESSED();
// The next character, waiting for one if none is there. An extended key gives
// 0 and then its scan code.
unsigned char READKEY();

}  // namespace platform
