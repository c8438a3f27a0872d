// The driver-file loader on arbitrary bytes. Each input is tried twice: as it
// is, and with a valid magic, version, length and checksum laid over it, so
// that the directory and offset checks behind them are reached as well.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/video/driver_file.h"

namespace {

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)platform::parse_driver_file(std::span(data, size));

  if (size < 20) return 0;
  const auto valid = platform::make_driver_file();
  std::vector<std::uint8_t> b(data, data + size);
  std::copy(valid.begin(), valid.begin() + 10, b.begin());
  put32(b, 12, static_cast<std::uint32_t>(b.size()));
  put32(b, 16, platform::driver_file_checksum(std::span(b).subspan(20)));
  (void)platform::parse_driver_file(b);
  return 0;
}
