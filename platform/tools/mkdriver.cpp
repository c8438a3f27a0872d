// Writes the display-driver file egavga.bgi: mkdriver <output file>.
#include <cstdio>
#include <fstream>

#include "core/video/driver_file.h"

// Builds all the bytes in memory before opening the output, and exits with 2 on wrong usage, 1 on
// a failed write.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdriver <output file>\n");
    return 2;
  }
  const auto bytes = platform::make_driver_file();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing before the test flushes the buffer, so a write error that shows only then still
  // counts.
  out.close();
  if (!out) {
    std::fprintf(stderr, "mkdriver: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
