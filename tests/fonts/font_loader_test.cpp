// The loader takes only whole, consistent font files; everything else is nullptr.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "core/video/font_format.h"
#include "font_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace ff = platform::font_format;

// istreambuf_iterator passes every byte on; istream_iterator would drop those that look like white
// space.
Bytes read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stores v low byte first, so 0x1234 becomes 34 12. Both bytes must already exist, as nothing here
// grows the vector.
void put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
unsigned get16(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

std::size_t glyph_at(std::size_t i) { return ff::kHeaderSize + ff::kGlyphSize * i; }
// The points follow the last glyph record, and b[6] is the number of glyphs. A damage that changes
// b[6] would therefore move every position computed afterwards.
std::size_t points_at(const Bytes& b) { return glyph_at(b[6]); }
// The first point of glyph i that is not a pen lift.
std::size_t first_point(const Bytes& b, std::size_t i) {
  // Bytes 2 and 3 of a glyph record count points, not bytes. A point takes two bytes, so an offset
  // of 10 lies 20 bytes into the point data.
  std::size_t at = points_at(b) + 2 * get16(b, glyph_at(i) + 2);
  while (b[at] == 0x80) at += 2;
  // The glyph must have a drawn point, or the search runs on into the next glyph's data.
  return at;
}

struct Damage {
  const char* what;
  std::function<void(Bytes&)> apply;
};

// Most entries break one rule and leave the rest of the file alone, so each reaches its own check.
// Top is the smaller number because y grows downwards, which is why b[7] - 1 lies above the top.
// An offset of 0xFFFF plus a point count passes 16 bits, so a sum kept in 16 bits would wrap to a
// small, valid-looking one.
const Damage kDamages[] = {
    {"empty", [](Bytes& b) { b.clear(); }},
    {"one byte", [](Bytes& b) { b.resize(1); }},
    {"header cut short", [](Bytes& b) { b.resize(ff::kHeaderSize - 1); }},
    {"header only", [](Bytes& b) { b.resize(ff::kHeaderSize); }},
    {"glyph table cut", [](Bytes& b) { b.resize(glyph_at(40) + 3); }},
    {"last byte missing", [](Bytes& b) { b.pop_back(); }},
    {"a byte too many", [](Bytes& b) { b.push_back(0); }},
    {"half the file", [](Bytes& b) { b.resize(b.size() / 2); }},
    {"wrong magic", [](Bytes& b) { b[0] = 'X'; }},
    {"unknown version", [](Bytes& b) { b[4] = 2; }},
    {"no glyphs", [](Bytes& b) { b[6] = 0; }},
    {"more glyphs than the table holds", [](Bytes& b) { b[6] = 200; }},
    {"characters beyond 255", [](Bytes& b) { b[5] = 250; }},
    {"top below bottom", [](Bytes& b) { std::swap(b[7], b[8]); }},
    {"reserved byte set", [](Bytes& b) { b[9] = 1; }},
    {"point count too large", [](Bytes& b) { put16(b, 10, get16(b, 10) + 1); }},
    {"point count too small", [](Bytes& b) { put16(b, 10, get16(b, 10) - 1); }},
    {"glyph points past the end", [](Bytes& b) { put16(b, glyph_at(33) + 2, get16(b, 10)); }},
    {"glyph offset wraps", [](Bytes& b) { put16(b, glyph_at(33) + 2, 0xFFFF); }},
    {"glyph count past the end", [](Bytes& b) { put16(b, glyph_at(95) + 4, 0xFFFF); }},
    {"left bound right of right", [](Bytes& b) { b[glyph_at(33)] = 100; }},
    {"point above the top",
     [](Bytes& b) { b[first_point(b, 33) + 1] = static_cast<std::uint8_t>(b[7] - 1); }},
    {"point below the bottom",
     [](Bytes& b) { b[first_point(b, 33) + 1] = static_cast<std::uint8_t>(b[8] + 1); }},
    {"half a pen lift", [](Bytes& b) { b[first_point(b, 33)] = 0x80; }},
    {"garbage",
     [](Bytes& b) {
       // A fixed start value gives the same bytes on every run, so a failure can be repeated.
       std::uint32_t v = 12345;
       for (auto& byte : b) byte = static_cast<std::uint8_t>((v = v * 1103515245 + 12345) >> 24);
     }},
    {"garbage after a good header",
     [](Bytes& b) {
       // With the header intact, the refusal has to come from the checks on glyphs and points.
       for (std::size_t i = ff::kHeaderSize; i < b.size(); ++i) b[i] = 0xA5;
     }},
};

TEST(StrokeFontLoader, TakesTheBuiltFonts) {
  for (const char* name : {"lcom.chr", "trip.chr"}) {
    SCOPED_TRACE(name);
    const auto font = platform::load_stroke_font(font_test::built(name));
    ASSERT_NE(font, nullptr);
    // Drawing a letter shows that the glyph data is usable, not merely that the file was accepted.
    EXPECT_FALSE(font_test::segments(*font, 4, 0, 0, "A").empty());
  }
}

TEST(StrokeFontLoader, RejectsEveryDamagedFile) {
  const Bytes good = read_bytes(font_test::built("lcom.chr"));
  // If the undamaged file were refused, every case below would pass without testing anything.
  ASSERT_NE(platform::parse_stroke_font(good), nullptr);
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    Bytes bytes = good;
    damage.apply(bytes);
    // Guards against a damage that changes nothing, such as swapping two equal bytes; the loader
    // would then be right to accept the file.
    ASSERT_NE(bytes, good);
    EXPECT_EQ(platform::parse_stroke_font(bytes), nullptr);
  }
}

TEST(StrokeFontLoader, RejectsWhatIsNotAReadableFile) {
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
  char dir_name[] = "/tmp/turtles-fonts-XXXXXX";
  ASSERT_NE(mkdtemp(dir_name), nullptr);
  const std::filesystem::path dir = dir_name;
  std::ofstream(dir / "empty.chr").close();
  EXPECT_EQ(platform::load_stroke_font(dir / "missing.chr"), nullptr);
  EXPECT_EQ(platform::load_stroke_font(dir / "empty.chr"), nullptr);
  // A directory exists and may even open, but it has no bytes to read, so the loader must handle a
  // failed read as well as a failed open.
  EXPECT_EQ(platform::load_stroke_font(dir), nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
