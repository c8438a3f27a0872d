/*
 * Writes and reads the palette file of the display driver. make_driver_file lays out a header, one
 * directory entry and the standard colours; parse_driver_file checks the header, length and
 * checksum before it walks the directory. Both use the same checksum function over the bytes after
 * the header, so writer and reader must change together.
 */
#include "core/video/driver_file.h"

#include <algorithm>

#include "core/video/colours.h"

namespace platform {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'T', 'R', 'T', 'L', 'D', 'R', 'V', 0x1A};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kHeaderBytes = 20;
constexpr std::size_t kEntryBytes = 6;
constexpr std::uint16_t kMaxPalettes = 16;
constexpr std::uint16_t kMaxColours = 256;

// The readers do no bounds check: the caller must have shown that the bytes exist.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
         (std::uint32_t{b[at + 3]} << 24);
}

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v);
  put16(b, at + 2, v >> 16);
}

}  // namespace

// The usual reflected CRC-32, a bit at a time; an empty span gives 0.
std::uint32_t driver_file_checksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) {
    crc ^= b;
    // Subtracting the low bit from zero makes a mask of all ones or all zeros, so the polynomial
    // is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::vector<std::uint8_t> make_driver_file() {
  const std::size_t colours_at = kHeaderBytes + kEntryBytes;
  std::vector<std::uint8_t> b(colours_at + kStandardColours.size() * 3, 0);
  std::copy(kMagic.begin(), kMagic.end(), b.begin());
  put16(b, 8, kVersion);
  put16(b, 10, 1);
  put32(b, 12, static_cast<std::uint32_t>(b.size()));
  put16(b, kHeaderBytes, static_cast<std::uint32_t>(kStandardColours.size()));
  put32(b, kHeaderBytes + 2, static_cast<std::uint32_t>(colours_at));
  std::size_t at = colours_at;
  for (const Rgb& c : kStandardColours) {
    b[at++] = c.r;
    b[at++] = c.g;
    b[at++] = c.b;
  }
  // Comes last because it covers the directory and colours written above; its own field lies
  // before offset 20 and is not covered.
  put32(b, 16, driver_file_checksum(std::span(b).subspan(kHeaderBytes)));
  return b;
}

std::optional<DriverInfo> parse_driver_file(std::span<const std::uint8_t> bytes) {
  // The header must be complete before any field is read.
  if (bytes.size() < kHeaderBytes || bytes.size() > kMaxDriverBytes) return std::nullopt;
  if (!std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) return std::nullopt;
  if (get16(bytes, 8) != kVersion) return std::nullopt;
  const std::uint16_t palettes = get16(bytes, 10);
  if (palettes == 0 || palettes > kMaxPalettes) return std::nullopt;
  if (get32(bytes, 12) != bytes.size()) return std::nullopt;
  if (get32(bytes, 16) != driver_file_checksum(bytes.subspan(kHeaderBytes))) return std::nullopt;

  // The directory's end: two palettes put it at 20 + 2 * 6 = 32.
  const std::size_t data_at = kHeaderBytes + palettes * kEntryBytes;
  if (data_at > bytes.size()) return std::nullopt;
  std::optional<DriverInfo> info;
  for (std::size_t i = 0; i < palettes; ++i) {
    const std::size_t entry = kHeaderBytes + i * kEntryBytes;
    const std::size_t colours = get16(bytes, entry);
    const std::size_t offset = get32(bytes, entry + 2);
    // Every palette must lie after the directory and inside the file, even
    // those the screen does not use.
    if (colours == 0 || colours > kMaxColours) return std::nullopt;
    // Comparing against the bytes left after the offset, once the offset is known to be inside,
    // avoids a sum that could wrap on a huge offset.
    if (offset < data_at || offset > bytes.size() || bytes.size() - offset < colours * 3)
      return std::nullopt;
    // The first 16-colour palette wins, but the loop goes on so that later entries are still
    // checked.
    if (colours != 16 || info) continue;
    info.emplace();
    for (std::size_t c = 0; c < 16; ++c) {
      const std::size_t at = offset + c * 3;
      info->palette[c] = {bytes[at], bytes[at + 1], bytes[at + 2]};
    }
  }
  // Still empty when no palette had exactly 16 colours, so a well-formed file without one is
  // refused too.
  return info;
}

}  // namespace platform
