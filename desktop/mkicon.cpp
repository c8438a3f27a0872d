// mkicon: the desktop icon, made from the figure of the game's title picture.
//
//   mkicon GAME_DIR OUT_DIR ICON_NAME [SIZE...]
//
// Draws the figure with the game's own procedure in the headless host (the
// driver file is read from GAME_DIR, as the game reads it), takes a square tile
// of the picture around the figure with rounded corners, and writes the hicolor
// theme's files under OUT_DIR: hicolor/NxN/apps/ICON_NAME.png for each size (the
// desktop's sizes unless SIZEs are given: the web app manifest wants others) and
// hicolor/scalable/apps/ICON_NAME.svg, whose paths trace the same pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "headless/headless_host.h"
#include "platform/program.h"
#include "platform/screen.h"
#include "png/png_file.h"
#include "turtles.h"

namespace {

constexpr std::array kSizes = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr double kFigureShare = 0.9;   // of the tile's width taken by the figure
constexpr double kCornerShare = 0.16;  // corner radius, of the tile's width

struct Tile {
  int side = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row after row
  std::vector<double> cover;       // how much of each pixel lies inside the rounded square
  std::uint32_t background = 0;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * side + x)]; }
};

platform::Frame draw_figure(const std::filesystem::path& game_dir) {
  platform::HeadlessHost::Options options;
  options.dir = game_dir;
  platform::HeadlessHost host(options);
  const int code = platform::run(host, [] {
    std::int16_t gd = platform::DETECT, gm = 0;
    if (platform::INITGRAPH(gd, gm, "") != platform::GROK) platform::exit_program(1);
    turtles::Turtles().draw_figure();
  });
  if (code != 0) return {};
  return host.final_frame;
}

// The coverage of a square with rounded corners, sampled 4 x 4 in each pixel.
double rounded_cover(int x, int y, int side, double radius) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
      const double cx = std::clamp(px, radius, side - radius);
      const double cy = std::clamp(py, radius, side - radius);
      if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius) ++inside;
    }
  }
  return inside / 16.0;
}

// A square of the picture centred on the figure (everything not the background
// colour); beyond the screen's edges the background goes on.
Tile cut_tile(const platform::Frame& frame) {
  Tile t;
  t.background = frame.pixel(0, 0);
  int left = frame.width, right = -1, top = frame.height, bottom = -1;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (frame.pixel(x, y) == t.background) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return t;
  const int width = right - left + 1, height = bottom - top + 1;
  t.side = static_cast<int>(std::ceil(std::max(width, height) / kFigureShare));
  const int x0 = left - (t.side - width) / 2, y0 = top - (t.side - height) / 2;
  const double radius = t.side * kCornerShare;
  for (int y = 0; y < t.side; ++y) {
    for (int x = 0; x < t.side; ++x) {
      const int fx = x0 + x, fy = y0 + y;
      const bool on_screen = fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height;
      t.rgb.push_back(on_screen ? frame.pixel(fx, fy) : t.background);
      t.cover.push_back(rounded_cover(x, y, t.side, radius));
    }
  }
  return t;
}

// How much each source pixel along one axis lies in each of n equal parts.
struct Share {
  int source;
  double weight;
};
std::vector<std::vector<Share>> shares(int side, int n) {
  std::vector<std::vector<Share>> parts(static_cast<std::size_t>(n));
  const double step = static_cast<double>(side) / n;
  for (int i = 0; i < n; ++i) {
    const double from = i * step, to = (i + 1) * step;
    for (int j = static_cast<int>(from); j < side && j < to; ++j) {
      const double w = std::min<double>(to, j + 1) - std::max<double>(from, j);
      if (w > 0) parts[static_cast<std::size_t>(i)].push_back({j, w / step});
    }
  }
  return parts;
}

// The tile scaled down to n x n by area, in RGBA with premultiplied averaging.
std::vector<std::uint8_t> scaled(const Tile& t, int n) {
  const auto parts = shares(t.side, n);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(n * n * 4));
  for (const auto& rows : parts) {
    for (const auto& cols : parts) {
      double r = 0, g = 0, b = 0, a = 0;
      for (const Share& sy : rows) {
        for (const Share& sx : cols) {
          const double w = sx.weight * sy.weight;
          const std::size_t at = static_cast<std::size_t>(sy.source * t.side + sx.source);
          const double alpha = t.cover[at] * w;
          const std::uint32_t c = t.rgb[at];
          r += alpha * (c >> 16 & 0xFF), g += alpha * (c >> 8 & 0xFF), b += alpha * (c & 0xFF);
          a += alpha;
        }
      }
      auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
      };
      if (a > 0) r /= a, g /= a, b /= a;
      out.insert(out.end(), {byte(r), byte(g), byte(b), byte(a * 255)});
    }
  }
  return out;
}

// The outline of a set of pixels as closed loops of horizontal and vertical
// lines, in SVG path syntax. Each pixel's border is walked clockwise and the
// borders between two pixels of the set cancel, so however the loops are
// chained, the nonzero rule fills exactly the set.
template <typename Inside>
std::string outline(int side, Inside inside) {
  const int stride = side + 1;  // corners per row
  std::vector<std::array<int, 2>> next(static_cast<std::size_t>(stride * stride), {-1, -1});
  auto add = [&](int x0, int y0, int x1, int y1) {
    auto& slots = next[static_cast<std::size_t>(y0 * stride + x0)];
    slots[slots[0] < 0 ? 0 : 1] = y1 * stride + x1;
  };
  auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < side && y < side && inside(x, y); };
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (!in(x, y)) continue;
      if (!in(x, y - 1)) add(x, y, x + 1, y);
      if (!in(x + 1, y)) add(x + 1, y, x + 1, y + 1);
      if (!in(x, y + 1)) add(x + 1, y + 1, x, y + 1);
      if (!in(x - 1, y)) add(x, y + 1, x, y);
    }
  }
  auto take = [&](int corner) {
    auto& slots = next[static_cast<std::size_t>(corner)];
    const int to = slots[1] >= 0 ? slots[1] : slots[0];
    (slots[1] >= 0 ? slots[1] : slots[0]) = -1;
    return to;
  };
  std::string d;
  char buf[32];
  for (int start = 0; start < stride * stride; ++start) {
    while (next[static_cast<std::size_t>(start)][0] >= 0) {
      std::vector<int> loop{start};
      for (int at = take(start); at != start; at = take(at)) loop.push_back(at);
      // Only the corners where the line turns are kept.
      std::vector<int> turns;
      const std::size_t n = loop.size();
      for (std::size_t i = 0; i < n; ++i) {
        const int before = loop[(i + n - 1) % n], here = loop[i], after = loop[(i + 1) % n];
        const bool straight =
            (before % stride == here % stride && here % stride == after % stride) ||
            (before / stride == here / stride && here / stride == after / stride);
        if (!straight) turns.push_back(here);
      }
      std::snprintf(buf, sizeof buf, "M%d %d", turns[0] % stride, turns[0] / stride);
      d += buf;
      for (std::size_t i = 1; i < turns.size(); ++i) {
        const int x = turns[i] % stride, y = turns[i] / stride;
        std::snprintf(buf, sizeof buf, y == turns[i - 1] / stride ? "H%d" : "V%d",
                      y == turns[i - 1] / stride ? x : y);
        d += buf;
      }
      d += "Z";
    }
  }
  return d;
}

// The scalable icon: the rounded square in the background colour, and the
// figure's pixels as outlines. The colours are laid on in layers, each layer
// covering its own colour and those after it, so where two colours meet no
// background shows through the seam at any scale.
std::string svg(const Tile& t) {
  std::map<std::uint32_t, int> count;
  for (const std::uint32_t c : t.rgb)
    if (c != t.background) ++count[c];
  std::vector<std::uint32_t> colours;
  for (const auto& [c, n] : count) colours.push_back(c);
  std::stable_sort(colours.begin(), colours.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return count[a] > count[b]; });
  std::map<std::uint32_t, std::size_t> layer;
  for (std::size_t i = 0; i < colours.size(); ++i) layer[colours[i]] = i;

  char buf[160];
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\">\n",
                t.side, t.side, t.side, t.side);
  out += buf;
  std::snprintf(buf, sizeof buf, "<rect width=\"%d\" height=\"%d\" rx=\"%.1f\" fill=\"#%06X\"/>\n",
                t.side, t.side, t.side * kCornerShare, t.background);
  out += buf;
  for (std::size_t k = 0; k < colours.size(); ++k) {
    const std::string d = outline(t.side, [&](int x, int y) {
      const std::uint32_t c = t.at(x, y);
      return c != t.background && layer[c] >= k;
    });
    std::snprintf(buf, sizeof buf, "<path fill=\"#%06X\" d=\"", colours[k]);
    out += buf + d + "\"/>\n";
  }
  return out + "</svg>\n";
}

bool write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

// The icon's square cut from the title figure, or an empty one after saying
// why it could not be drawn.
Tile figure_tile(const std::filesystem::path& game_dir) {
  const Tile tile = cut_tile(draw_figure(game_dir));
  if (tile.side == 0)
    std::fprintf(stderr, "mkicon: the title figure could not be drawn (driver file in %s?)\n",
                 game_dir.c_str());
  return tile;
}

// The windows' icon: SIZE x SIZE pixels of RGBA as the numbers of a C array,
// for the programs to compile in.
int window_icon(const std::filesystem::path& game_dir, const std::filesystem::path& file,
                const char* size) {
  char* end = nullptr;
  const long n = std::strtol(size, &end, 10);
  if (*end != '\0' || n < 1 || n > 256) {
    std::fprintf(stderr, "mkicon: %s is not a window icon's size (1 to 256)\n", size);
    return 2;
  }
  const Tile tile = figure_tile(game_dir);
  if (tile.side == 0) return 1;
  std::string text;
  int column = 0;
  for (const std::uint8_t byte : scaled(tile, static_cast<int>(n))) {
    text += std::to_string(byte) + (++column % 16 == 0 ? ",\n" : ",");
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (!write_text(file, text + "\n")) {
    std::fprintf(stderr, "mkicon: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--window-icon") == 0)
    return window_icon(argv[2], argv[3], argv[4]);
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: mkicon GAME_DIR OUT_DIR ICON_NAME [SIZE...]\n"
                 "       mkicon --window-icon GAME_DIR FILE SIZE\n");
    return 2;
  }
  std::vector<int> sizes(kSizes.begin(), kSizes.end());
  if (argc > 4) sizes.clear();
  for (int i = 4; i < argc; ++i) {
    char* end = nullptr;
    const long n = std::strtol(argv[i], &end, 10);
    if (*end != '\0' || n < 1 || n > 4096) {
      std::fprintf(stderr, "mkicon: %s is not a size in pixels (1 to 4096)\n", argv[i]);
      return 2;
    }
    sizes.push_back(static_cast<int>(n));
  }
  const std::filesystem::path game_dir = argv[1], out_dir = argv[2];
  const std::string name = argv[3];
  const Tile tile = figure_tile(game_dir);
  if (tile.side == 0) return 1;
  std::error_code error;
  for (const int n : sizes) {
    const auto dir = out_dir / "hicolor" / (std::to_string(n) + "x" + std::to_string(n)) / "apps";
    std::filesystem::create_directories(dir, error);
    const auto file = dir / (name + ".png");
    if (!platform::write_png_file(file, n, n, 4, scaled(tile, n).data())) {
      std::fprintf(stderr, "mkicon: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  const auto dir = out_dir / "hicolor" / "scalable" / "apps";
  std::filesystem::create_directories(dir, error);
  const auto file = dir / (name + ".svg");
  if (!write_text(file, svg(tile))) {
    std::fprintf(stderr, "mkicon: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}
