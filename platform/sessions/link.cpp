// The share link (sessions/link.h).
#include "sessions/link.h"

namespace platform::sessions {

// Each group of three bytes is packed into 24 bits and read out as four digits of six bits, the
// highest first.
std::string base64url(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep a byte above 127 from being sign-extended, which would set every bit above
    // it.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kDigits[(v >> s) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One byte left over gives two digits and two give three, with the missing low bits zero: "M"
  // (0x4D) becomes "TQ".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    if (rest == 2) out += kDigits[(v >> 6) & 63];
  }
  return out;
}

std::string link(std::string_view deflated, const std::string& base) {
  // A fragment of the base address gives way to the recording's.
  return base.substr(0, base.find('#')) + kFragment + base64url(deflated);
}

}  // namespace platform::sessions
