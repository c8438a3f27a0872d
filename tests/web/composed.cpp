#include "composed.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/picture.h"

namespace web_tests {

namespace {

using platform::Machine;

class Composed : public platform::Observer {
 public:
  // The running program's machine, once it has presented a frame.
  void on_frame(Machine& m, std::int64_t, const platform::Frame&) override { machine_ = &m; }
  // The machine goes with the program: its last picture is kept.
  void on_exit(Machine& m, int) override {
    compose(m);
    machine_ = nullptr;
  }

  const std::uint8_t* now() {
    if (machine_ != nullptr) compose(*machine_);
    return picture_.empty() ? nullptr : picture_.data();
  }

 private:
  void compose(const Machine& m) {
    const platform::Frame f = platform::picture::compose(m);
    picture_.assign(8 + static_cast<std::size_t>(f.width * f.height * 4), 255);
    const int size[] = {f.width, f.height};
    std::memcpy(picture_.data(), size, sizeof size);
    for (std::size_t i = 0, j = 8; i < f.rgb.size(); i += 3, j += 4)
      std::memcpy(&picture_[j], &f.rgb[i], 3);
  }

  Machine* machine_ = nullptr;
  std::vector<std::uint8_t> picture_;  // width and height as two ints, then RGBA
};

Composed& the_observer() {
  static Composed observer;
  return observer;
}

}  // namespace

platform::Observer* composed() { return &the_observer(); }

}  // namespace web_tests

extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_composed() {
  return web_tests::the_observer().now();
}
