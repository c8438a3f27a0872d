// fontc: compiles a Hershey font in James Hurt's .jhf text form into the
// game's stroked-font file.
//
//   fontc SOURCE.jhf OUTPUT.chr
//
// A .jhf file holds one glyph per record, for the characters from 32 upwards in
// order: columns 1-5 the glyph's number, 6-8 the count of coordinate pairs (the
// bounds pair included), then the pairs, each coordinate a character minus 'R';
// the pair " R" lifts the pen. A record longer than a line continues on the
// next lines.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/video/font_format.h"

namespace {

namespace ff = platform::font_format;

// Converts a text font into a compact binary one in three steps: read_jhf() parses and checks the
// records into glyphs, encode() lays them out as header, glyph table and point list, and
// write_file() puts the result in place. A glyph's position in the list is its character, counted
// from 32, so order must be kept throughout. Each step reports trouble by throwing a Failure,
// which main() prints.
constexpr int kFirstChar = 32;

struct Glyph {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> points;  // pen-up as (kPenUp, kPenUp)
};

struct Failure {
  std::string message;
};

// 'R' is 82, so 'Z' gives 8 and 'A' gives -17.
int coordinate(char c) { return static_cast<unsigned char>(c) - 'R'; }

std::vector<Glyph> read_jhf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Failure{file.string() + ": cannot open"};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < lines.size();) {
    const std::size_t first_line = i;
    // Names the line a record starts on, counted from 1, even when the fault is in a continuation
    // line.
    const auto where = [&] { return file.string() + ":" + std::to_string(first_line + 1) + ": "; };
    std::string record = lines[i++];
    if (record.find_first_not_of(' ') == std::string::npos) continue;  // blank line
    if (record.size() < 10) throw Failure{where() + "record too short"};
    int pairs = 0;
    try {
      std::size_t used = 0;
      pairs = std::stoi(record.substr(5, 3), &used);
      // Thrown only to reach the handler below, which also catches what stoi throws and words one
      // message for every bad count.
      if (used == 0 || pairs < 1) throw Failure{};
    } catch (...) {
      throw Failure{where() + "bad pair count \"" + record.substr(5, 3) + "\""};
    }
    // Eight columns of header and two characters a pair: a count of 9 asks for 26 characters, the
    // bounds included.
    const std::size_t length = 8 + 2 * static_cast<std::size_t>(pairs);
    while (record.size() < length && i < lines.size()) record += lines[i++];
    // Differs when the file ends too soon or when a line runs past the count.
    if (record.size() != length) {
      throw Failure{where() + "record holds " + std::to_string(record.size()) +
                    " characters, its count asks for " + std::to_string(length)};
    }
    Glyph glyph;
    glyph.left = coordinate(record[8]);
    glyph.right = coordinate(record[9]);
    if (glyph.left > glyph.right) throw Failure{where() + "left bound right of right bound"};
    for (std::size_t p = 10; p < length; p += 2) {
      // Must come before the conversion, which would turn the pen-up mark into an ordinary point
      // at (-50, 0).
      if (record[p] == ' ' && record[p + 1] == 'R') {
        glyph.points.emplace_back(ff::kPenUp, ff::kPenUp);
        continue;
      }
      const char cx = record[p], cy = record[p + 1];
      // Printable characters give -50 to 44, which fits the signed byte that put8() writes.
      if (cx < ' ' || cx > '~' || cy < ' ' || cy > '~') {
        throw Failure{where() + "coordinate out of range"};
      }
      glyph.points.emplace_back(coordinate(cx), coordinate(cy));
    }
    glyphs.push_back(std::move(glyph));
  }
  if (glyphs.empty()) throw Failure{file.string() + ": no glyphs"};
  // Character codes end at 255, which leaves room for 224 glyphs from 32 on.
  if (glyphs.size() > 256 - kFirstChar) throw Failure{file.string() + ": too many glyphs"};
  return glyphs;
}

// Low byte first: 0x1234 is written as 0x34, 0x12. Higher bits are dropped, so encode() checks the
// total beforehand.
void put16(std::string& out, std::size_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put8(std::string& out, int v) { out += static_cast<char>(static_cast<std::int8_t>(v)); }

std::string encode(const std::vector<Glyph>& glyphs) {
  int top = 0, bottom = 0;
  bool any = false;
  std::size_t total = 0;
  for (const Glyph& g : glyphs) {
    total += g.points.size();
    for (auto [x, y] : g.points) {
      // Pen-up marks are not positions and would distort the font's height. If nothing is drawn,
      // top and bottom stay 0.
      if (x == ff::kPenUp) continue;
      top = any ? std::min(top, y) : y;
      bottom = any ? std::max(bottom, y) : y;
      any = true;
    }
  }
  // Offsets and counts are stored in 16 bits, and none of them can exceed the total.
  if (total > 0xFFFF) throw Failure{"too many points for one font"};
  std::string out(ff::kMagic, sizeof ff::kMagic);
  put8(out, ff::kVersion);
  put8(out, kFirstChar);
  put8(out, static_cast<int>(glyphs.size()));
  put8(out, top);
  put8(out, bottom);
  put8(out, 0);
  put16(out, total);
  std::size_t offset = 0;
  for (const Glyph& g : glyphs) {
    put8(out, g.left);
    put8(out, g.right);
    // Counted in points, pen-ups included, not in bytes: glyphs of 3, 5 and 2 points start at 0, 3
    // and 8.
    put16(out, offset);
    put16(out, g.points.size());
    offset += g.points.size();
  }
  for (const Glyph& g : glyphs) {
    for (auto [x, y] : g.points) {
      put8(out, x);
      put8(out, y);
    }
  }
  return out;
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::path temporary = file;
  temporary += ".part";
  {
    // The inner block closes the stream before the rename. A failed opening needs no test of its
    // own, as the flush below then fails too.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::error_code ec;
      std::filesystem::remove(temporary, ec);
      throw Failure{file.string() + ": cannot write"};
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) throw Failure{file.string() + ": " + ec.message()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fontc SOURCE.jhf OUTPUT.chr\n";
    return 2;
  }
  try {
    // Reading and encoding finish before the output is touched, so a faulty source leaves an
    // existing font as it was.
    write_file(argv[2], encode(read_jhf(argv[1])));
  } catch (const Failure& failure) {
    std::cerr << "fontc: " << failure.message << "\n";
    return 1;
  }
  return 0;
}
