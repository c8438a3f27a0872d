// The process's standard streams: the console of a program on the desktop.
#pragma once

#include <string_view>

namespace platform::os {

// Opens on /dev/null the standard descriptors that were closed at the start,
// so that no later descriptor (the display's connection) takes their number
// and receives the text meant for them.
void keep_standard_streams();
// Whether standard output is a terminal.
bool output_is_terminal();
// Writes all of the bytes to standard output, or standard error, going on
// after a signal that does not end the program; nowhere to write to loses
// them, as on a PC. False when a signal that ends the program
// (os/signals.h) cut the write short.
bool write_output(std::string_view bytes, bool to_error);

}  // namespace platform::os
