// The line reader: fed in chunks of any sizes, it must read the same lines as
// a plain reading of the whole input, and every line must keep the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/dos/first_line.h"

namespace {

constexpr int kLines = 40;

// The lines of the whole input, read the simple way: the rest of an
// over-long line is dropped at once.
std::vector<std::string> whole_lines(std::string_view in) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  bool marked_end = false;
  for (int n = 0; n < kLines; ++n) {
    std::string line;
    if (!marked_end) {
      while (pos < in.size() && in[pos] != 13 && in[pos] != 26) {
        if (line.size() < platform::kMaxLineLength) line += in[pos];
        ++pos;
      }
      if (pos < in.size() && in[pos] == 26) {
        marked_end = true;
      } else if (pos < in.size()) {
        ++pos;
        if (pos < in.size() && in[pos] == 10) ++pos;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// The same input handed over in chunks, as READLN reads a file.
std::vector<std::string> chunked_lines(std::string_view in, std::uint32_t seed) {
  std::vector<std::string> lines;
  platform::LineCarry carry = platform::LineCarry::none;
  std::string_view chunk;
  std::size_t pos = 0;
  for (int n = 0; n < kLines; ++n) {
    std::string line;
    for (;;) {
      if (chunk.empty()) {
        if (pos == in.size()) break;  // end of the file
        seed = seed * 1103515245u + 12345u;
        const std::size_t size = 1 + (seed >> 16) % 300;
        chunk = in.substr(pos, size);
        pos += chunk.size();
      }
      const platform::LineScan scan = platform::scan_line(chunk, carry, line);
      if (scan.used > chunk.size()) std::abort();
      chunk.remove_prefix(scan.used);
      if (scan.complete) break;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint32_t seed = data[0] | (std::uint32_t{data[1]} << 8);
  const std::string_view in(reinterpret_cast<const char*>(data) + 2, size - 2);
  const auto expected = whole_lines(in);
  const auto got = chunked_lines(in, seed);
  if (got != expected) std::abort();
  for (const std::string& line : got) {
    if (line.size() > platform::kMaxLineLength) std::abort();
    if (line.find('\r') != std::string::npos || line.find('\x1a') != std::string::npos)
      std::abort();
  }
  return 0;
}
