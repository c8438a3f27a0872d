// The driver file: what the build writes, and that the loader takes nothing
// else.
#include "core/video/driver_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "game_dir.h"

namespace {

using platform::parse_driver_file;
using platform::Rgb;
using Bytes = std::vector<std::uint8_t>;

// The standard EGA colours, 0 black .. 15 white.
const std::array<Rgb, 16> kEga = {{{0, 0, 0},
                                   {0, 0, 170},
                                   {0, 170, 0},
                                   {0, 170, 170},
                                   {170, 0, 0},
                                   {170, 0, 170},
                                   {170, 85, 0},
                                   {170, 170, 170},
                                   {85, 85, 85},
                                   {85, 85, 255},
                                   {85, 255, 85},
                                   {85, 255, 255},
                                   {255, 85, 85},
                                   {255, 85, 255},
                                   {255, 255, 85},
                                   {255, 255, 255}}};

// Writes v with its lowest byte first, so put(b, 10, 16, 2) stores 0x10 and then 0x00. The bytes
// must exist already; nothing here makes b longer.
void put(Bytes& b, std::size_t at, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i)
    b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Length and checksum made right again after a change.
void reseal(Bytes& b) {
  // The length sits in bytes 12 to 15 and the checksum in 16 to 19. The checksum covers byte 20
  // onwards, so neither field feeds into it, and b must hold at least those 20 bytes.
  put(b, 12, static_cast<std::uint32_t>(b.size()), 4);
  put(b, 16, platform::driver_file_checksum(std::span(b).subspan(20)), 4);
}

// A well-formed file holding these palettes, one after the other.
Bytes assemble(const std::vector<std::vector<Rgb>>& palettes) {
  // Eight signature bytes, the version in byte 8 and the palette count in bytes 10 and 11. The
  // resize then adds room for the length, the checksum and a 6-byte directory entry for each
  // palette: a 2-byte colour count and a 4-byte offset.
  Bytes b = {'T', 'R', 'T', 'L', 'D', 'R', 'V', 0x1A, 1, 0, 0, 0};
  b.resize(20 + 6 * palettes.size());
  put(b, 10, static_cast<std::uint32_t>(palettes.size()), 2);
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    put(b, 20 + 6 * i, static_cast<std::uint32_t>(palettes[i].size()), 2);
    // The offset is the size of the file so far, so it must be stored before the colours are
    // appended. With one palette of 16 colours it is 20 + 6 = 26, and the file ends at 26 + 48 =
    // 74 bytes.
    put(b, 22 + 6 * i, static_cast<std::uint32_t>(b.size()), 4);
    for (const Rgb& c : palettes[i]) b.insert(b.end(), {c.r, c.g, c.b});
  }
  reseal(b);
  return b;
}

std::vector<Rgb> ega() { return {kEga.begin(), kEga.end()}; }

TEST(GraphicsDriverFile, BuildWritesTheStandardEgaPaletteInTheDocumentedLayout) {
  const Bytes file = platform::make_driver_file();
  // The expected bytes are put together here field by field, so a change of layout in the builder
  // shows even if the parser changes along with it.
  EXPECT_EQ(file, assemble({ega()}));
  const auto info = parse_driver_file(file);
  ASSERT_TRUE(info);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(info->palette[i], kEga[i]) << "colour " << i;
  }
}

TEST(GraphicsDriverFile, TheGameFolderHoldsTheBuiltFile) {
  std::ifstream in(testing_support::GameDir::built_game_folder() / "egavga.bgi", std::ios::binary);
  ASSERT_TRUE(in) << "egavga.bgi missing from the game folder";
  const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, platform::make_driver_file());
}

TEST(GraphicsDriverFile, EveryTruncationIsRejected) {
  const Bytes file = platform::make_driver_file();
  // Starts with an empty file and stops one byte short of the whole one.
  for (std::size_t n = 0; n < file.size(); ++n) {
    EXPECT_FALSE(parse_driver_file(std::span(file.data(), n))) << n << " bytes";
  }
}

TEST(GraphicsDriverFile, EveryChangedByteIsRejected) {
  const Bytes file = platform::make_driver_file();
  for (std::size_t at = 0; at < file.size(); ++at) {
    // The lowest bit, the highest bit and all bits: XOR with a value other than zero changes the
    // byte each time. The copy is not resealed, so the stored length and checksum stay those of
    // the whole file.
    for (int flip : {0x01, 0x80, 0xFF}) {
      Bytes damaged = file;
      damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ flip);
      EXPECT_FALSE(parse_driver_file(damaged)) << "byte " << at << " ^ " << flip;
    }
  }
}

TEST(GraphicsDriverFile, TrailingBytesAndOversizedFilesAreRejected) {
  Bytes longer = platform::make_driver_file();
  // Not resealed, so the stored length is one less than the real size.
  longer.push_back(0);
  EXPECT_FALSE(parse_driver_file(longer));

  // Well-formed but for being larger than a driver may be.
  Bytes big = platform::make_driver_file();
  // The added bytes are zeros after the palette; the directory still describes the same 16
  // colours, and resealing leaves the size as the one thing wrong.
  big.resize(platform::kMaxDriverBytes + 1);
  reseal(big);
  EXPECT_FALSE(parse_driver_file(big));
}

// Damage behind a valid checksum: the structure itself is checked.
struct Damage {
  // apply changes a fresh copy of the built file in place; the test reseals it afterwards.
  const char* what;
  void (*apply)(Bytes&);
};

// The offsets are reckoned for the built file of 74 bytes. Sixteen directory entries would end at
// 20 + 96 = 116. An offset of 74 - 47 = 27 puts the end of 48 colour bytes at 75, one too far.
// 0xFFFFFFF0 + 48 wraps to 32 in 32 bits, which would look like a place within the file, so the
// bounds check must not wrap.
const Damage kDamage[] = {
    {"an unknown version", [](Bytes& b) { b[8] = 2; }},
    {"no palettes", [](Bytes& b) { put(b, 10, 0, 2); }},
    {"a directory longer than the file", [](Bytes& b) { put(b, 10, 16, 2); }},
    {"a palette of no colours", [](Bytes& b) { put(b, 20, 0, 2); }},
    {"a palette of 257 colours", [](Bytes& b) { put(b, 20, 257, 2); }},
    {"colours inside the directory", [](Bytes& b) { put(b, 22, 20, 4); }},
    {"colours past the end", [](Bytes& b) { put(b, 22, static_cast<std::uint32_t>(b.size()), 4); }},
    {"colours running off the end",
     [](Bytes& b) { put(b, 22, static_cast<std::uint32_t>(b.size() - 47), 4); }},
    {"an offset near 4 GiB", [](Bytes& b) { put(b, 22, 0xFFFFFFF0u, 4); }},
};

TEST(GraphicsDriverFile, StructuralDamageIsRejected) {
  for (const Damage& d : kDamage) {
    Bytes b = platform::make_driver_file();
    d.apply(b);
    // Directory entries lie in the checksummed part, so without this the stale checksum alone
    // could cause the rejection.
    reseal(b);
    EXPECT_FALSE(parse_driver_file(b)) << d.what;
  }
}

TEST(GraphicsDriverFile, TheScreenTakesTheFirstSixteenColourPalette) {
  // The 4-colour palette comes first and must be passed over; the grey one comes last and must not
  // win. Colour 9 tells them apart: (85, 85, 255) in the EGA palette, (9, 9, 9) in the grey one.
  const std::vector<Rgb> four = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  std::vector<Rgb> grey(16);
  for (std::size_t i = 0; i < 16; ++i)
    grey[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};

  const auto info = parse_driver_file(assemble({four, ega(), grey}));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->palette[9], (Rgb{85, 85, 255}));
  EXPECT_FALSE(parse_driver_file(assemble({four}))) << "no 16-colour palette";
  EXPECT_FALSE(parse_driver_file(assemble(std::vector<std::vector<Rgb>>(17, ega()))))
      << "more palettes than a driver has";
}

}  // namespace
