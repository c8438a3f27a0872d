// Pauses and the time-of-day clock. The clock is the program's own: setting it
// never touches the machine's clock.
#pragma once

#include <cstdint>

namespace platform {

void DELAY(unsigned ms);
void SETTIME(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
             std::uint16_t hundredths);
void GETTIME(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths);

}  // namespace platform
