// The screenshot's PNG: what each monitor shows, read back by libpng pixel for
// pixel against the composed picture, with the pixels' shape in its pHYs chunk.
#include "png/screenshot_png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "game_dir.h"
#include "headless/headless_host.h"
#include "mouse2/mouse2.h"
#include "platform/console.h"
#include "platform/field.h"
#include "platform/picture.h"
#include "platform/screen.h"

namespace {

using namespace platform;

// The defaults are what decode returns for bytes it can't read. A colour type of -1 matches none
// of libpng's, so a broken PNG fails the comparisons.
struct Decoded {
  int width = 0, height = 0, colour_type = -1, bit_depth = 0;
  std::vector<std::uint8_t> rgb;
  // Stays empty when the PNG has no pHYs chunk, so a missing chunk can be told from one with any
  // values.
  std::optional<std::array<png_uint_32, 3>> phys;  // x, y, unit
};

// Starts at 8 because decode checks the signature itself. It only refers to the bytes, which must
// outlive the reading.
struct Reader {
  const std::vector<std::uint8_t>& bytes;
  std::size_t at = 8;
};

// libpng expects all n bytes or no return at all: png_error jumps back to the setjmp in decode.
void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->at + n > r->bytes.size()) png_error(png, "the PNG ends early");
  std::copy_n(r->bytes.begin() + static_cast<std::ptrdiff_t>(r->at), n, out);
  r->at += n;
}

// The PNG as libpng reads it, expanded to 8-bit RGB.
Decoded decode(const std::vector<std::uint8_t>& bytes) {
  Decoded d;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{bytes};
  // An error in any libpng call below lands here. A new Decoded goes back, not the half-filled
  // one.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Decoded{};
  }
  png_set_read_fn(png, &reader, read_bytes);
  // Without this libpng would look for the signature at byte 8 and refuse the file.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  // Asked for before png_read_update_info, after which libpng would report the expanded RGB form
  // and not the palette and depth stored in the file.
  d.width = static_cast<int>(png_get_image_width(png, info));
  d.height = static_cast<int>(png_get_image_height(png, info));
  d.colour_type = png_get_color_type(png, info);
  d.bit_depth = png_get_bit_depth(png, info);
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &x, &y, &unit) != 0)
    d.phys = std::array<png_uint_32, 3>{x, y, static_cast<png_uint_32>(unit)};
  png_set_palette_to_rgb(png);
  png_set_packing(png);
  png_read_update_info(png, info);
  // Three bytes a pixel, which the expansion above gives for palette images: a 640x480 picture
  // takes 921600.
  d.rgb.resize(static_cast<std::size_t>(d.width * d.height * 3));
  for (int row = 0; row < d.height; ++row)
    png_read_row(png, &d.rgb[static_cast<std::size_t>(row * d.width * 3)], nullptr);
  // Reads on to the closing chunk, so a PNG cut off after its pixels fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return d;
}

void open_screen() {
  std::int16_t gd = DETECT, gm = 0;
  INITGRAPH(gd, gm, "");
}

// The program is a plain function pointer, so its lambda can't capture anything. An empty phys
// means the PNG must have no pHYs chunk.
struct Case {
  const char* what;
  void (*program)();
  int width, height;
  std::optional<std::array<png_uint_32, 3>> phys;
};

// pHYs counts pixels per unit of length. In a 4:3 picture 320x200 gives 320/4 = 80 across to 200/3
// = 66.7 down, or 6 to 5, and 640x400 the same; 640x480 gives 160 to 160, square.
const Case kCases[] = {
    {"the graphics screen, the pointer on it",
     [] {
       open_screen();
       SETFILLSTYLE(SOLIDFILL, YELLOW);
       BAR(10, 20, 300, 400);
       PUTPIXEL(639, 479, LIGHTRED);
       (void)mouse2::MOUSEISPRESENT();
       mouse2::SHOWPOINTER();
     },
     640, 480, std::nullopt},
    {"the turtle field",
     [] {
       open_screen();
       GRAPHCOLORMODE();
       DRAW(0, 0, 319, 199, 2);
       DRAW(319, 0, 0, 199, 3);
       SHOWTURTLE();
       FORWD(40);
     },
     320, 200, std::array<png_uint_32, 3>{6, 5, PNG_RESOLUTION_UNKNOWN}},
    {"the text screen",
     [] {
       TEXTCOLOR(YELLOW);
       WRITELN("A line of text");
     },
     640, 400, std::array<png_uint_32, 3>{6, 5, PNG_RESOLUTION_UNKNOWN}},
};

TEST(ScreenshotPng, EachMonitorsPictureWithItsPixelsShape) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testing_support::GameDir dir;
    HeadlessHost::Options o;
    o.dir = dir.path();
    HeadlessHost host(o);
    host.move(0, 200, 100);
    std::vector<std::uint8_t> png;
    Frame composed;
    // Both pictures are taken from the same machine at the same moment, so they can be compared
    // byte for byte after the run.
    const auto at_end = [&](Machine& m, int) {
      png = screenshot_png(m);
      composed = picture::compose(m);
    };
    ASSERT_EQ(run(host, c.program, {.on_end = at_end}), 0);
    const Decoded d = decode(png);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    // A monitor's few colours make a palette of 4 bits a pixel.
    EXPECT_EQ(d.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(d.bit_depth, 4);
    EXPECT_EQ(d.phys, c.phys);
    EXPECT_TRUE(d.rgb == composed.rgb) << "the PNG's pixels are not the composed picture's";
  }
}

TEST(ScreenshotPng, ManyColoursStayExact) {
  // A still with more colours than 4 bits hold, and one with more than a palette holds.
  for (const int colours : {17, 256, 300}) {
    SCOPED_TRACE(colours);
    picture::Still s{{40, 30, {}}, display::pixel_shape(40, 30)};
    for (int i = 0; i < 40 * 30; ++i) {
      const int c = i % colours;
      // The number's low byte goes to red and its high byte to green, so colours past 255 stay
      // distinct: 299 gives (43, 1, 7), while 43 gives (43, 0, 7).
      s.frame.rgb.insert(s.frame.rgb.end(),
                         {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), 7});
    }
    const Decoded d = decode(still_png(s));
    EXPECT_EQ(d.colour_type, colours <= 256 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
    // PNG has no depth between 4 and 8 bits, so even 17 colours take 8.
    EXPECT_EQ(d.bit_depth, 8);
    EXPECT_EQ(d.phys, std::nullopt) << "40x30 pixels filling a 4:3 picture are square";
    EXPECT_TRUE(d.rgb == s.frame.rgb);
  }
}

}  // namespace
