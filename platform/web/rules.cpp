// The rules the page's script asks of the C++ rather than writing them again:
// where the picture lies in the stage, the sharp multiple and the scaling table
// the painters draw by, and what a key press is to the page. Called by the
// host's scripts at any time, a program running or not; none of them sleeps.
#include <emscripten.h>

#include <vector>

#include "platform/display.h"
#include "platform/pc_keyboard.h"
#include "web/page_protocol.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int web_picture_width(int width, int height) {
  return static_cast<int>(platform::display::picture_box(width, height).w);
}
EMSCRIPTEN_KEEPALIVE int web_picture_height(int width, int height) {
  return static_cast<int>(platform::display::picture_box(width, height).h);
}
EMSCRIPTEN_KEEPALIVE int web_sharp_multiple(int frame, double box) {
  return platform::display::sharp_multiple(frame, box);
}

// The sharp-scaling table of one axis from `from` frame pixels to `to` box
// pixels: for each box pixel its two frame pixels and the second's weight in
// 256ths (3 ints), then for each frame pixel the first and last box pixel it
// reaches (2 ints). The memory is reused by the next call.
EMSCRIPTEN_KEEPALIVE const int* web_scale_axis(int from, int to) {
  static platform::display::ScaleAxis axis;
  static std::vector<int> table;
  axis.build(from, to);
  table.clear();
  for (std::size_t j = 0; j < axis.a.size(); ++j)
    table.insert(table.end(), {axis.a[j], axis.b[j], axis.w[j]});
  for (std::size_t i = 0; i < axis.first.size(); ++i)
    table.insert(table.end(), {axis.first[i], axis.last[i]});
  return table.data();
}

// A key press by its HID usage (0: none the PC has) and the modifiers held.
// A key with Ctrl, Alt or Meta alone is the browser's shortcut as well, and the
// programs read no function keys, so F5 still reloads.
EMSCRIPTEN_KEEPALIVE int web_key_action(int usage, unsigned modifiers) {
  using namespace platform;
  if (display::is_fullscreen_key(usage, modifiers)) return web::kKeyForFullscreen;
  const bool function_key = usage >= kFirstFunctionKey && usage <= kLastFunctionKey;
  return types_text(modifiers) && !function_key ? web::kKeyForProgram : web::kKeyForBrowser;
}

}  // extern "C"
