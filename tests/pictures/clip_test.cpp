// Clips: a run made into an animated GIF and read back with giflib's decoder,
// each 20 ms step of the clip against the picture the headless host presented
// last by then; its colours (ImageMagick's decoder agreeing), its changed
// rectangles, and the files it leaves.
#include "gif/clip.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game_dir.h"
#include "game_tables.h"
#include "headless/headless_host.h"
#include "mouse2/mouse2.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/field.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "turtles.h"
#include "watch.h"

namespace {

using namespace platform;
namespace fs = std::filesystem;

constexpr int kW = clip::kWidth, kH = clip::kHeight;
using Canvas = std::vector<std::uint32_t>;

// One picture of the clip as a viewer shows it, from its start for its delay.
struct Shown {
  std::int64_t start_cs = 0, delay_cs = 0;
  Canvas rgb;
};

struct Decoded {
  std::vector<Shown> shown;
  std::vector<GifImageDesc> images;
  int loops_extension = 0;  // NETSCAPE2.0 blocks seen
};

// The clip as giflib reads it, every image laid on the one before it as its
// graphics control says.
Decoded decode(const fs::path& file) {
  Decoded d;
  int err = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &err);
  EXPECT_NE(gif, nullptr) << GifErrorString(err);
  if (gif == nullptr) return d;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, kW);
  EXPECT_EQ(gif->SHeight, kH);
  Canvas canvas(static_cast<std::size_t>(kW * kH), 0xFF000000u);
  std::int64_t at = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e)
      if (image.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
          image.ExtensionBlocks[e].ByteCount == 11 &&
          std::equal(image.ExtensionBlocks[e].Bytes, image.ExtensionBlocks[e].Bytes + 11,
                     "NETSCAPE2.0"))
        ++d.loops_extension;
    GraphicsControlBlock gcb{};
    EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& r = image.ImageDesc;
    d.images.push_back(r);
    if (gcb.TransparentColor != NO_TRANSPARENT_COLOR) {
      EXPECT_LT(gcb.TransparentColor, map->ColorCount) << "image " << i << "'s transparent index";
    }
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) {
        const int index = image.RasterBits[y * r.Width + x];
        if (index == gcb.TransparentColor) continue;
        EXPECT_LT(index, map->ColorCount);
        const GifColorType c = map->Colors[index];
        canvas[static_cast<std::size_t>((r.Top + y) * kW + r.Left + x)] =
            std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
      }
    d.shown.push_back({at, gcb.DelayTime, canvas});
    at += gcb.DelayTime;
  }
  DGifCloseFile(gif, &err);
  return d;
}

// A presented picture on the clip's canvas: each canvas pixel the picture's
// pixel it falls in.
Canvas on_canvas(const Frame& f) {
  Canvas c(static_cast<std::size_t>(kW * kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      c[static_cast<std::size_t>(y * kW + x)] = f.pixel(x * f.width / kW, y * f.height / kH);
  return c;
}

struct Presented {
  std::int64_t at_ns;
  Frame frame;
};

// A run made into a clip, watched: the pictures presented and its end.
struct Watched {
  Watched(std::vector<Presented>& presented, std::int64_t& end) {
    watch.frame = [&presented](std::int64_t at, const Frame& f) { presented.push_back({at, f}); };
    how = {.observer = &watch, .on_end = [&end](Machine& m, int) { end = emulated_ns(m); }};
  }
  testing_support::Watch watch;
  Run how;
};

// Every 20 ms step of the clip shows the picture presented last by its start,
// from the first picture to the run's end.
void expect_steps_match(const Decoded& clip, const std::vector<Presented>& presented,
                        std::int64_t end_ns) {
  ASSERT_FALSE(presented.empty());
  ASSERT_FALSE(clip.shown.empty());
  const std::int64_t first = presented.front().at_ns;
  const std::int64_t steps = (end_ns - first + clip::kStepNs - 1) / clip::kStepNs;
  const std::int64_t cs = clip::kStepNs / 10'000'000;
  // The last picture that changed shows for one step at least, even one
  // presented at the end.
  std::size_t changed = presented.size() - 1;
  while (changed > 0 && presented[changed].frame.width == presented[changed - 1].frame.width &&
         presented[changed].frame.rgb == presented[changed - 1].frame.rgb)
    --changed;
  const std::int64_t last = (presented[changed].at_ns - first + clip::kStepNs - 1) / clip::kStepNs;
  EXPECT_EQ(clip.shown.back().start_cs + clip.shown.back().delay_cs, std::max(steps, last + 1) * cs)
      << "the clip lasts as long as the run from its first picture";
  std::size_t p = 0, s = 0;
  int wrong = 0;
  Canvas want = on_canvas(presented[0].frame);
  for (std::int64_t step = 0; step < steps && wrong < 3; ++step) {
    const std::int64_t at = first + step * clip::kStepNs;
    const std::size_t was_p = p, was_s = s;
    while (p + 1 < presented.size() && presented[p + 1].at_ns <= at) ++p;
    while (s + 1 < clip.shown.size() && clip.shown[s + 1].start_cs <= step * cs) ++s;
    if (step > 0 && p == was_p && s == was_s) continue;  // the same pair as a step ago
    if (p != was_p) want = on_canvas(presented[p].frame);
    if (clip.shown[s].rgb != want) {
      ADD_FAILURE() << "the clip at " << step * 20 << " ms differs from the picture presented "
                    << (presented[p].at_ns - first) / 1'000'000 << " ms after the first";
      ++wrong;
    }
  }
}

// The files of the folder beside the run-time files.
// Another decoder, ImageMagick's, lays the clip's images out the same and holds
// them as long.
void expect_imagemagick_agrees(const fs::path& file, const Decoded& clip) {
  const auto output = [](const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    EXPECT_NE(pipe, nullptr) << command;
    if (!pipe) return out;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
      out.append(buffer, n);
    return out;
  };
  if (!fs::exists("/usr/bin/convert") || !fs::exists("/usr/bin/identify"))
    FAIL() << "ImageMagick is missing: install the Debian package imagemagick";
  const std::string delays = output("/usr/bin/identify -format '%T,' '" + file.string() + "'");
  std::string want;
  for (const Shown& s : clip.shown) want += std::to_string(s.delay_cs) + ",";
  EXPECT_EQ(delays, want);
  const std::string rgb =
      output("/usr/bin/convert '" + file.string() + "' -coalesce -depth 8 rgb:-");
  const std::size_t frame = static_cast<std::size_t>(kW * kH * 3);
  ASSERT_EQ(rgb.size(), frame * clip.shown.size());
  for (std::size_t i = 0; i < clip.shown.size(); ++i) {
    std::size_t differ = 0;
    for (std::size_t p = 0; p < static_cast<std::size_t>(kW * kH); ++p) {
      const auto* c = reinterpret_cast<const std::uint8_t*>(&rgb[i * frame + p * 3]);
      const std::uint32_t got = std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
      differ += got != clip.shown[i].rgb[p];
    }
    EXPECT_EQ(differ, 0u) << "ImageMagick's picture " << i << " differs";
  }
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const fs::path name = e.path().filename();
    if (name != "egavga.bgi" && name != "lcom.chr" && name != "trip.chr") files.push_back(name);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Each display in turn, with pictures closer together than a step of the clip,
// a pause longer than one, and the pointer moving over the screen.
void three_displays() {
  std::int16_t gd = DETECT, gm = 0;
  INITGRAPH(gd, gm, "");
  (void)mouse2::MOUSEISPRESENT();
  mouse2::SHOWPOINTER();
  for (int i = 0; i < 12; ++i) {
    SETFILLSTYLE(SOLIDFILL, i % 15 + 1);
    BAR(20 * i, 10 * i, 20 * i + 30, 10 * i + 50);
    DELAY(i % 3 == 0 ? 7 : 45);
  }
  DELAY(300);
  GRAPHCOLORMODE();
  SHOWTURTLE();
  TURTLEDELAY(13);
  for (int i = 0; i < 8; ++i) {
    FORWD(9);
    TURNRIGHT(45);
  }
  DRAW(0, 0, 319, 199, 3);
  DELAY(200);
  CLOSEGRAPH();
  TEXTCOLOR(LIGHTCYAN);
  WRITELN("The end of the run");
  DELAY(500);
}

HeadlessHost::Options in(const testing_support::GameDir& dir) {
  HeadlessHost::Options o;
  o.dir = dir.path();
  return o;
}

TEST(Clip, EveryStepIsThePicturePresentedLast) {
  testing_support::GameDir dir;
  HeadlessHost host(in(dir));
  for (int i = 0; i < 20; ++i) host.move(40.0 + 31 * i, 10 * i, 5 * i);
  std::vector<Presented> presented;
  std::int64_t end = 0;
  Watched watched(presented, end);
  std::string error;
  const fs::path file = dir / "run.gif";
  ASSERT_EQ(run_into_clip(host, three_displays, file, error, watched.how), 0);
  ASSERT_EQ(error, "");
  for (const Monitor m : {Monitor::graphics, Monitor::field, Monitor::text})
    EXPECT_NE(std::find(host.monitors.begin(), host.monitors.end(), m), host.monitors.end());
  const Decoded clip = decode(file);
  expect_steps_match(clip, presented, end);
  EXPECT_EQ(clip.loops_extension, 1);
  // Once the first picture is down, the clip keeps only what changed.
  ASSERT_GT(clip.images.size(), 10u);
  EXPECT_EQ(clip.images[0].Width * clip.images[0].Height, kW * kH);
  const auto small = std::count_if(clip.images.begin(), clip.images.end(),
                                   [](const auto& r) { return r.Width * r.Height < kW * kH / 4; });
  EXPECT_GT(small, static_cast<long>(clip.images.size() / 2));
  // Nothing beside the clip: its temporary file is gone.
  EXPECT_EQ(files_in(dir.path()), std::vector<fs::path>{"run.gif"});
}

TEST(Clip, TheGameFromItsIntroThroughAPreviewMatchesItsRun) {
  using game_tables::kMenuExit;
  using game_tables::kMenuInfo;
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  HeadlessHost host(in(dir));
  const auto centre = [](const game_tables::Box& b) {
    return std::pair{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
  };
  host.move(0, 620, 20).key(500, ' ');
  host.click(9000, centre(kMenuInfo).first, centre(kMenuInfo).second);
  host.key(11000, ' ');
  host.click(13000, centre(kMenuExit).first, centre(kMenuExit).second);
  std::vector<Presented> presented;
  std::int64_t end = 0;
  Watched watched(presented, end);
  std::string error;
  const fs::path file = dir / "game.gif";
  ASSERT_EQ(run_into_clip(
                host,
                [] {
                  turtles::Turtles game;
                  game.main();
                },
                file, error, watched.how),
            0);
  ASSERT_EQ(error, "");
  ASSERT_NE(std::find(host.monitors.begin(), host.monitors.end(), Monitor::field),
            host.monitors.end())
      << "the preview was not shown";
  expect_steps_match(decode(file), presented, end);
}

TEST(Clip, ColoursBeyondTheStandardOnesAndLongWaitsStayExact) {
  testing_support::GameDir dir(false);
  const fs::path file = dir / "colours.gif";
  ClipWriter clip(file);
  std::vector<Presented> presented;
  const auto picture = [](std::uint32_t a, std::uint32_t b) {
    Frame f{320, 200, std::vector<std::uint8_t>(320 * 200 * 3)};
    for (int i = 0; i < 320 * 200; ++i) {
      const std::uint32_t c = i % 320 < 100 ? a : b;
      f.rgb[static_cast<std::size_t>(i * 3)] = static_cast<std::uint8_t>(c >> 16);
      f.rgb[static_cast<std::size_t>(i * 3 + 1)] = static_cast<std::uint8_t>(c >> 8);
      f.rgb[static_cast<std::size_t>(i * 3 + 2)] = static_cast<std::uint8_t>(c);
    }
    return f;
  };
  const std::int64_t t0 = 5'000'000'000;
  // Standard colours; a colour of no standard; two pictures within one step
  // (the second shows); the first again, after a wait longer than a GIF can
  // hold one picture (655.35 s).
  presented.push_back({t0, picture(0x0000AA, 0xFFFF55)});
  presented.push_back({t0 + 30'000'000, picture(0x123456, 0xFFFF55)});
  presented.push_back({t0 + 61'000'000, picture(0x0000AA, 0x00AA00)});
  presented.push_back({t0 + 65'000'000, picture(0x0000AA, 0x654321)});
  presented.push_back({t0 + 800'000'000'000, picture(0x0000AA, 0xFFFF55)});
  for (const Presented& p : presented) clip.add(p.at_ns, p.frame);
  const std::int64_t end = t0 + 800'100'000'000;
  ASSERT_TRUE(clip.finish(end)) << clip.error();
  const Decoded d = decode(file);
  // The picture within the same step as another is never shown.
  presented.erase(presented.begin() + 2);
  expect_steps_match(d, presented, end);
  expect_imagemagick_agrees(file, d);
}

// A changed rectangle of colours of no standard has a table of its own, with
// one more index for the pixels it leaves as they were: a table of every size,
// the colours filling it to one short of a power of two, to one past it, and
// exactly to one.
TEST(Clip, EveryOwnColourTableHasRoomForItsTransparentIndex) {
  for (const int colours : {1, 2, 3, 4, 5, 7, 8, 9, 16, 31, 32, 64, 128, 254, 255}) {
    SCOPED_TRACE(std::to_string(colours) + " colours");
    testing_support::GameDir dir(false);
    const fs::path file = dir / "table.gif";
    ClipWriter clip(file);
    // A black picture, then one with a row of new colours at the top and one
    // at the bottom of the rectangle that changed, the rows between left black.
    Frame black{kW, kH, std::vector<std::uint8_t>(kW * kH * 3)};
    Frame rows = black;
    for (int i = 0; i < colours; ++i)
      for (const int y : {10, 13}) {
        std::uint8_t* p = &rows.rgb[static_cast<std::size_t>((y * kW + 2 * i) * 3)];
        p[0] = 1;
        p[1] = static_cast<std::uint8_t>(i);
        p[2] = static_cast<std::uint8_t>(200 - i / 2);
      }
    const std::vector<Presented> presented{{0, black}, {100'000'000, rows}};
    for (const Presented& p : presented) clip.add(p.at_ns, p.frame);
    ASSERT_TRUE(clip.finish(300'000'000)) << clip.error();
    const Decoded d = decode(file);
    ASSERT_EQ(d.images.size(), 2u);
    EXPECT_EQ(d.images[1].Height, 4);
    expect_steps_match(d, presented, 300'000'000);
  }
}

TEST(Clip, AClipThatCannotBeWrittenSaysWhyAndLeavesNothing) {
  testing_support::GameDir dir;
  const fs::path file = dir / "no-such-folder" / "x.gif";
  std::string error;
  HeadlessHost host(in(dir));
  EXPECT_EQ(run_into_clip(host, three_displays, file, error), 0);
  EXPECT_EQ(error, "cannot write the clip " + file.string() + ": No such file or directory");
  EXPECT_EQ(files_in(dir.path()), std::vector<fs::path>{});

  // No picture, no clip.
  ClipWriter empty(dir / "empty.gif");
  EXPECT_FALSE(empty.finish(0));
  EXPECT_EQ(empty.error(), "cannot write the clip " + (dir / "empty.gif").string() +
                               ": the run presented no picture");
  EXPECT_EQ(files_in(dir.path()), std::vector<fs::path>{});

  // A run that fails leaves no clip, not even a part of one.
  HeadlessHost stuck(in(dir));
  EXPECT_THROW(run_into_clip(
                   stuck,
                   [] {
                     three_displays();
                     for (;;) (void)KEYPRESSED();
                   },
                   dir / "stuck.gif", error),
               ScriptExhausted);
  EXPECT_EQ(files_in(dir.path()), std::vector<fs::path>{});
}

}  // namespace
