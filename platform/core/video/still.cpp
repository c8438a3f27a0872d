// The screenshot of the monitor (platform/picture.h): the composed picture and
// the shape its pixels have on the 4:3 monitor.
#include "platform/display.h"
#include "platform/picture.h"

namespace platform::picture {

Still still(const Machine& m) {
  Still s{compose(m), {}};
  s.pixel = display::pixel_shape(s.frame.width, s.frame.height);
  return s;
}

}  // namespace platform::picture
