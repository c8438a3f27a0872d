// The host's input as it reaches the machine, without its recording: for the
// input functions of platform/host.h and for a replay, which hands in the
// recorded input in place of the host's.
#pragma once

#include <cstdint>

namespace platform {
class Machine;
}

namespace platform::input {

void put_key(Machine& m, std::uint8_t character, std::uint8_t scan);
void put_pointer(Machine& m, int x, int y);
void put_button_down(Machine& m, unsigned buttons);
void put_button_up(Machine& m, unsigned buttons);

}  // namespace platform::input
