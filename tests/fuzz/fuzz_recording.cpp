// The recording's reader: any bytes are read or refused with a reason, never a
// crash; what it reads writes back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace record = platform::record;
  const record::Decoded d = record::decode(std::span<const std::uint8_t>(data, size));
  if (!d.recording) {
    if (d.error.empty()) std::abort();
    return 0;
  }
  const record::Decoded again = record::decode(record::encode(*d.recording));
  if (!again.recording || !(*again.recording == *d.recording)) std::abort();
  return 0;
}
