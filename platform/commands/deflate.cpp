// Raw DEFLATE through zlib (deflate.h).
#include "deflate.h"

#include <zlib.h>

namespace platform::commands {

std::optional<std::string> deflate_raw(std::span<const std::uint8_t> bytes) {
  z_stream z{};
  // Negative window bits: raw DEFLATE, no zlib header or trailer.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return std::nullopt;
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (done != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace platform::commands
