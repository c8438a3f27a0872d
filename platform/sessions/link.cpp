// The share link (link.h), compressed with zlib.
#include "link.h"

#include <zlib.h>

namespace platform::sessions {

// Turns a recording's bytes into text that fits in a URL fragment: link() compresses them with
// deflate_raw(), writes the result with base64url() and appends it to the page's address. The
// output buffer is sized by deflateBound(), so a single deflate() call with Z_FINISH can take all
// the input; any result but Z_STREAM_END counts as failure, which link() passes on as an empty
// optional.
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

std::string base64url(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended over their
    // neighbours' bits.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
  }
  // One byte left gives two digits and two bytes give three, the missing low bits being zero: 0xFF
  // alone becomes 63 and 48, written "_w".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    if (rest == 2) out += kDigits[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> link(std::span<const std::uint8_t> recording, const std::string& base) {
  const auto packed = deflate_raw(recording);
  if (!packed) return std::nullopt;
  // A fragment of the base address gives way to the recording's.
  return base.substr(0, base.find('#')) + kFragment + base64url(*packed);
}

}  // namespace platform::sessions
