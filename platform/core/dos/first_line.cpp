/*
 * Cuts lines out of a byte stream that arrives in chunks. No state is kept here: the caller holds
 * the carry and the partly built line, and calls again with the next chunk until a line is
 * complete.
 */
#include "core/dos/first_line.h"

namespace platform {

namespace {
constexpr char kCr = 13, kLf = 10, kEofMark = 26;
}  // namespace

LineScan scan_line(std::string_view chunk, LineCarry& carry, std::string& line) {
  if (carry == LineCarry::end_of_file) return {0, true};
  std::size_t i = 0;
  if (carry == LineCarry::line_feed && !chunk.empty()) {
    carry = LineCarry::none;
    if (chunk[0] == kLf) i = 1;
  }
  for (; i < chunk.size(); ++i) {
    const char c = chunk[i];
    if (c == kEofMark) {
      carry = LineCarry::end_of_file;
      return {i + 1, true};
    }
    if (c == kCr) {
      const bool skipping = carry == LineCarry::rest_of_line;
      carry = LineCarry::line_feed;
      if (!skipping) return {i + 1, true};
      // The end of the previous, over-long line; this line starts after it.
      if (i + 1 < chunk.size()) {
        // If the carriage return is the chunk's last byte, carry stays line_feed, so the next call
        // drops a line feed at its start.
        carry = LineCarry::none;
        if (chunk[i + 1] == kLf) ++i;
      }
      continue;
    }
    if (carry == LineCarry::rest_of_line) continue;
    line.push_back(c);
    if (line.size() == kMaxLineLength) {
      carry = LineCarry::rest_of_line;
      return {i + 1, true};
    }
  }
  return {chunk.size(), false};
}

}  // namespace platform
