// Directory search and text files in the program's current directory. A failed
// open, read, write or close ends the program with the error number as exit
// code and a one-line report naming the file and the reason.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint8_t READONLY = 0x01, HIDDEN = 0x02, SYSFILE = 0x04, VOLUMEID = 0x08,
                              DIRECTORY = 0x10, ARCHIVE = 0x20, ANYFILE = 0x3F;

struct SEARCHREC {
  std::uint8_t attr = 0;
  std::int64_t size = 0;
  std::string name;
};

// Looks for an entry of the given name whose attributes fit the mask; sets
// DOSERROR to 0 when found (and fills rec), else to a non-zero DOS error.
void FINDFIRST(std::string_view name, std::uint8_t attr, SEARCHREC& rec);
int DOSERROR();

// A text file variable.
struct TEXT {
  std::string name;
  int fd = -1;
  bool at_eof = false;
  // READLN's read-ahead: bytes read but not yet taken by a line, and what the
  // last line left for the next (a line feed to drop, the rest of a long line).
  std::array<char, 128> buffer{};
  std::uint16_t buffer_from = 0, buffer_to = 0;
  std::uint8_t carry = 0;
};

void ASSIGN(TEXT& f, std::string_view name);
void RESET(TEXT& f);    // open for reading
void REWRITE(TEXT& f);  // create or truncate, open for writing
// The next line: the characters before a carriage return (13), an end-of-file
// mark (26) or the end of the file, at most 255 of them; the line end is taken
// (a line feed right after the carriage return with it). The rest of a longer
// line is skipped when the next line is read.
void READLN(TEXT& f, std::string& line);
void WRITE(TEXT& f, char c);
void CLOSE(TEXT& f);

}  // namespace platform
