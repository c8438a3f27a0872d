// The page's Screenshot (page/screenshot.js): the picture the page shows, the
// frame the core composed whole and the program presented last (a program
// that has ended leaves its last one), in the display's own pixels (the
// 640x480 screen, the 320x200 field, the 640x400 text screen), pointer
// included, with the shape of those pixels on the 4:3 monitor, as every
// host's screenshot has it (platform/picture.h).
#include <emscripten.h>

#include <cstdint>

#include "platform/display.h"
#include "web/page_protocol.h"
#include "web/web_host.h"

// The picture's fields (web/page_protocol.h's StillField), the address of its
// RGBA among them; null before any program has presented a picture.
extern "C" EMSCRIPTEN_KEEPALIVE const std::int32_t* web_screenshot() {
  using namespace platform;
  static std::int32_t fields[web::kStillFields];
  const PagePicture& p = page_picture();
  if (p.rgba.empty()) return nullptr;
  const display::PixelShape shape = display::pixel_shape(p.width, p.height);
  fields[web::kStillWidth] = p.width;
  fields[web::kStillHeight] = p.height;
  // pHYs counts pixels a unit: the wider pixel is the one with fewer.
  fields[web::kStillAcross] = shape.height;
  fields[web::kStillDown] = shape.width;
  fields[web::kStillPixels] =
      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p.rgba.data()));
  return fields;
}
