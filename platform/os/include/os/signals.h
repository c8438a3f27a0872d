// The signals that ask a program to end (SIGINT, SIGTERM), caught for the
// program's own end: the window system must not see them first.
#pragma once

namespace platform::os {

// Catches them until release_ending_signals(). The first is noted and cuts
// short the system call the program waits in; the program ends with 128 + the
// signal at its next look at the note. The window system makes its own calls
// again when they are cut short, so a program waiting on a display that does
// not answer would never look: it is ended from the handler after a grace
// time. A second signal ends the program at once.
void catch_ending_signals();
void release_ending_signals();
// The signal noted, or 0.
int pending_signal();
// Written to when a signal comes, so that a sleep that watches it wakes at
// once; -1 when there is none.
int signal_wake_fd();
// Empties the wake descriptor.
void drain_signal_wake();

}  // namespace platform::os
