// Device nodes (a game controller's, a graphics processor's), as the operating
// system keeps them. Dependencies: POSIX (posix/devices.cpp).
#pragma once

#include <string>

namespace platform::os {

// The node opened for reading without waiting, not handed to programs this
// one starts: its descriptor, or -1.
int open_device(const std::string& path);
// Reads all the node holds now, and drops it; false when the node is gone
// (its end) or failing.
bool drain_device(int fd);
void close_device(int fd);

// Whether this user may open the path for reading and writing.
bool may_read_write(const std::string& path);

}  // namespace platform::os
