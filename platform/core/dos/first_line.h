// Lines of a text file as the programs read them: the characters before a
// carriage return (13), an end-of-file mark (26) or the end of the file, at
// most 255 of them. A line feed is an ordinary character of the line, except
// right after a carriage return, where it belongs to the line end. Nothing is
// trimmed. The rest of an over-long line is skipped when the next line is
// read, not before: reading the first line of a file never reads more of it
// than that line needs.
//
// Pure: the reader takes the file's bytes in chunks as they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxLineLength = 255;

// What a line leaves to the next one.
enum class LineCarry : std::uint8_t {
  none,
  line_feed,     // the line ended with a carriage return: drop a line feed that follows
  rest_of_line,  // the line was cut at 255 characters: skip to its end
  end_of_file,   // an end-of-file mark was met: no more lines
};

struct LineScan {
  std::size_t used;  // bytes of the chunk taken
  bool complete;     // the line has ended (line end, end-of-file mark, 255 characters)
};

// Takes bytes of a chunk for the line being read, appending its characters to
// line. carry is what the previous line left, and is updated for the next one.
// The bytes not used belong to the following lines. When the chunks run out
// before the line is complete, the end of the file ends it.
LineScan scan_line(std::string_view chunk, LineCarry& carry, std::string& line);

}  // namespace platform
