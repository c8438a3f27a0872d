// Reading a recording's file (sessions/load.h).
#include "sessions/load.h"

#include <cerrno>
#include <cstring>

#include "os/file_system.h"

namespace platform::sessions {

// An error is worded to follow the file's name, so the caller puts the name in front.
Loaded load(const std::string& path) {
  Loaded out;
  switch (const int error = os::read_file(path, kLargest, out.bytes)) {
    case 0:
      break;
    case EISDIR:
      out.error = "is a folder, not a recording";
      return out;
    case EFBIG:
      out.error = kTooLarge;
      return out;
    default:
      out.error = std::string("cannot be read (") + std::strerror(error) + ")";
      return out;
  }
  // The bytes are already in the result here, so a file that is read but does not decode returns
  // them along with the decoder's error.
  record::Decoded d = record::decode(out.bytes);
  if (!d.recording) {
    out.error = d.error;
    return out;
  }
  out.recording = std::move(d.recording);
  return out;
}

}  // namespace platform::sessions
