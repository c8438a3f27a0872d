/*
 * Serves a dump request in two steps. While the machine waits for the clock or for input, finding
 * the request file makes the dump declare the picture lost and set asked_whole_. The next on_frame
 * clears that flag, composes the picture from the machine instead of using the frame it is handed,
 * scales it and writes it out. A frame with no such wait before it is passed over.
 */
#include "picture_dump.h"

#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/picture.h"

namespace window_tests {

namespace {

using platform::Frame;
using platform::Machine;

// The frame scaled into a drawable area of width x height, black around the
// picture's box, as RGB.
std::vector<std::uint8_t> scaled(const Frame& f, int width, int height) {
  namespace display = platform::display;
  const display::Box box = display::picture_box(width, height);
  const int left = static_cast<int>(box.x), top = static_cast<int>(box.y);
  display::ScaleAxis xs, ys;
  xs.build(f.width, static_cast<int>(box.w));
  ys.build(f.height, static_cast<int>(box.h));
  // Zero-filled, so whatever lies outside the box stays black: the loops below write only inside
  // it.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width * height * 3), 0);
  const auto at = [&](int x, int y, int c) {
    return int{f.rgb[static_cast<std::size_t>((y * f.width + x) * 3 + c)]};
  };
  for (std::size_t j = 0; j < ys.a.size(); ++j)
    for (std::size_t i = 0; i < xs.a.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        const int upper = display::blend(at(xs.a[i], ys.a[j], c), at(xs.b[i], ys.a[j], c), xs.w[i]);
        const int lower = display::blend(at(xs.a[i], ys.b[j], c), at(xs.b[i], ys.b[j], c), xs.w[i]);
        const auto k = ((static_cast<std::size_t>(top) + j) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(left) + i) *
                           3 +
                       static_cast<std::size_t>(c);
        // Blended first across the columns in two source rows, then between those rows by the
        // row's weight. The offset k counts whole output rows of width pixels, three bytes each.
        out[k] = static_cast<std::uint8_t>(display::blend(upper, lower, ys.w[j]));
      }
  return out;
}

class PictureDump : public platform::Observer {
 public:
  explicit PictureDump(const char* file) : file_(file != nullptr ? file : "") {}

  void on_clock_wait(Machine& m) override { ask_whole(m); }
  bool on_input_wait(Machine& m) override {
    ask_whole(m);
    return true;
  }
  void on_frame(Machine& m, std::int64_t, const Frame&) override {
    if (!asked_whole_) return;
    asked_whole_ = false;
    int width = 0, height = 0;
    // A request that does not yet hold two positive numbers is left in place, and a later wait
    // asks again.
    if (!(std::ifstream(request()) >> width >> height) || width <= 0 || height <= 0) return;
    const Frame full = platform::picture::compose(m);
    const std::vector<std::uint8_t> rgb = scaled(full, width, height);
    const std::string part = file_ + ".part";
    if (FILE* out = std::fopen(part.c_str(), "wb")) {
      std::fprintf(out, "P6\n%d %d\n255\n", width, height);
      std::fwrite(rgb.data(), 1, rgb.size(), out);
      // Renamed only once closing has flushed everything, so a reader never finds a half-written
      // picture under the final name.
      if (std::fclose(out) == 0) std::rename(part.c_str(), file_.c_str());
    }
    // Removed before the stop: were it still there on continuing, the next wait would start
    // another dump.
    std::remove(request().c_str());
    raise(SIGSTOP);
  }

 private:
  std::string request() const { return file_ + ".request"; }
  // Once asked, the next frame goes whole, as after a lost picture.
  void ask_whole(Machine& m) {
    if (asked_whole_ || file_.empty() || !std::ifstream(request())) return;
    platform::input::picture_lost(m);
    asked_whole_ = true;
  }

  std::string file_;
  bool asked_whole_ = false;
};

}  // namespace

platform::Observer* picture_dump() {
  static PictureDump dump(std::getenv("PLATFORM_PICTURE_DUMP"));
  return &dump;
}

}  // namespace window_tests
