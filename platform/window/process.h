// The process around a program in the window: its standard descriptors, its
// console, and the signals that end it. Apart from SDL: none of this needs the
// window, and the window system must not see the signals first.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::process {

// Makes the process ready for a program: standard descriptors that were closed
// at the start are opened on /dev/null, so that no later descriptor (the
// display's connection) takes their number and receives the text meant for
// them; SIGINT and SIGTERM are caught. Undone by end().
void begin();
void end();

// The signal that asks the program to end, or 0. The first SIGINT or SIGTERM is
// noted and cuts short the system call the program waits in; the program ends
// with 128 + the signal at the next look at the note. The window system makes
// its own calls again when they are cut short, so a program waiting on a
// display that does not answer would never look: it is ended from the handler
// after a grace time. A second signal ends the program at once.
int pending_signal();
// Written to when a signal comes, so that a sleep wakes at once.
int wake_fd();
// Empties the wake descriptor.
void drain_wake();

// Writes all of the bytes, going on after a signal that does not end the
// program; nowhere to write to loses them, as on a PC. False when a signal
// that ends the program cut the write short.
bool write_all(int fd, std::string_view bytes);

// The steady clock and the time of day, in nanoseconds.
std::int64_t now_ns();
std::int64_t time_of_day_ns();

}  // namespace platform::process
