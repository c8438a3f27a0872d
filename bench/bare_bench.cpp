// The floor of the window's cost: a bare SDL program that opens a window of
// the same size, flags and hints as the window host's and presents the same
// rectangles at the same moments as a traced run of the real program did
// (present_hook.c's trace), through the same path (the window's surface or a
// renderer), each rectangle a plain copy of prepared pixels. Between two
// presents it sleeps to the next one and then takes in its events: one
// wake-up a present. Nothing else runs: what it costs is what presenting that
// picture costs at the least.
//
//   bench_bare TRACE [STRETCHES]
//
// STRETCHES, the traced run's BENCH_STRETCH_LOG, names the stretches to
// measure, at the same distance from the first present as in the traced run;
// they are measured as cpu_meter.h does (BENCH_SERVER_PID, BENCH_STRETCH_LOG)
// and printed as "bare_cpu_percent <percent>".
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cpu_meter.h"

namespace {

std::int64_t now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

void sleep_until(std::int64_t ns) {
  const timespec t{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
}

struct Present {
  std::int64_t at = 0;
  bool renderer = false;
  int width = 0, height = 0;
  std::vector<SDL_Rect> rects;
};

// A moment of the replay: a present, or a stretch's start or stop.
struct Moment {
  std::int64_t at;
  enum Kind { present, start, stop } kind;
  std::size_t index;  // of the present
};

std::vector<Present> read_trace(const char* file) {
  std::vector<Present> presents;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind, path;
    Present p;
    int count = 0;
    if (!(words >> kind >> p.at >> path >> p.width >> p.height >> count) || kind != "present")
      continue;
    p.renderer = path == "renderer";
    for (int i = 0; i < count; ++i) {
      SDL_Rect r{};
      if (words >> r.x >> r.y >> r.w >> r.h) p.rects.push_back(r);
    }
    presents.push_back(std::move(p));
  }
  return presents;
}

// The window as the window host makes it, and its pixels as plain copies.
class Bare {
 public:
  explicit Bare(const Present& first) : renderer_path_(first.renderer) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A renderer as the window host chooses one: the one named in the
    // environment, else GL, which it uses only on a graphics processor.
    const bool gl = renderer_path_ && std::getenv("SDL_RENDER_DRIVER") == nullptr;
    if (gl) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window_ = SDL_CreateWindow(
        "bench_bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, first.width, first.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (gl ? SDL_WINDOW_OPENGL : 0));
    if (window_ == nullptr) return;
    width_ = first.width;
    height_ = first.height;
    // Something to copy: on the surface, a pattern of a few rows repeated down
    // the window, so that the program holds little more memory than its
    // window's; a texture takes a rectangle's rows from one block, the whole window.
    rows_ = renderer_path_ ? height_ : 16;
    source_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(rows_));
    for (int y = 0; y < rows_; ++y)
      for (int x = 0; x < width_; ++x)
        source_[static_cast<std::size_t>(y) * width_ + x] =
            0xff000000u | static_cast<Uint32>(x * 0x010203 + y * 0x030201);
    if (renderer_path_) {
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
      if (renderer_ != nullptr)
        texture_ = SDL_CreateTexture(renderer_, SDL_GetWindowPixelFormat(window_),
                                     SDL_TEXTUREACCESS_STREAMING, width_, height_);
    }
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
  }
  ~Bare() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  Bare(const Bare&) = delete;
  Bare& operator=(const Bare&) = delete;

  bool ok() const { return window_ != nullptr && (!renderer_path_ || texture_ != nullptr); }

  // The first present, as the window host's: the window cleared, whole.
  void clear() {
    if (renderer_path_) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderPresent(renderer_);
    } else if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window_);
    }
  }

  void present(const std::vector<SDL_Rect>& rects) {
    clipped_.clear();
    for (SDL_Rect r : rects) {
      r.w = std::min(r.x + r.w, width_) - r.x;
      r.h = std::min(r.y + r.h, height_) - r.y;
      if (r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0) clipped_.push_back(r);
    }
    if (renderer_path_) {
      for (const SDL_Rect& r : clipped_) SDL_UpdateTexture(texture_, &r, at(r.x, r.y), width_ * 4);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_RenderPresent(renderer_);
      return;
    }
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s == nullptr || s->format->BytesPerPixel != 4) return;
    for (const SDL_Rect& r : clipped_) {
      if (r.x + r.w > s->w || r.y + r.h > s->h) continue;
      auto* out = static_cast<Uint8*>(s->pixels) + r.y * s->pitch + r.x * 4;
      for (int y = 0; y < r.h; ++y, out += s->pitch)
        std::memcpy(out, at(r.x, r.y + y), static_cast<std::size_t>(r.w) * 4);
    }
    if (!clipped_.empty())
      SDL_UpdateWindowSurfaceRects(window_, clipped_.data(), static_cast<int>(clipped_.size()));
  }

  static void take_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
    }
  }

 private:
  const Uint32* at(int x, int y) const {
    return &source_[static_cast<std::size_t>(y % rows_) * width_ + x];
  }

  bool renderer_path_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  int rows_ = 0;
  std::vector<Uint32> source_;
  std::vector<SDL_Rect> clipped_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_bare TRACE [STRETCHES]   (on a display)\n");
    return 2;
  }
  const std::vector<Present> presents = read_trace(argv[1]);
  if (presents.empty()) {
    std::fprintf(stderr, "bench_bare: no presents in %s\n", argv[1]);
    return 2;
  }
  // Every moment, relative to the traced run's first present.
  const std::int64_t first = presents[0].at;
  std::vector<Moment> moments;
  for (std::size_t i = 1; i < presents.size(); ++i)
    moments.push_back({presents[i].at - first, Moment::present, i});
  if (argc > 2) {
    std::ifstream in(argv[2]);
    std::string word;
    std::int64_t start = 0, stop = 0, cpu = 0, server = 0;
    while (in >> word >> start >> stop >> cpu >> server) {
      moments.push_back({start - first, Moment::start, 0});
      moments.push_back({stop - first, Moment::stop, 0});
    }
  }
  std::stable_sort(moments.begin(), moments.end(),
                   [](const Moment& a, const Moment& b) { return a.at < b.at; });

  Bare bare(presents[0]);
  if (!bare.ok()) {
    std::fprintf(stderr, "bench_bare: %s\n", SDL_GetError());
    return 1;
  }
  bench::CpuMeter meter;
  bare.clear();
  const std::int64_t origin = now_ns();
  for (const Moment& m : moments) {
    sleep_until(origin + m.at);
    switch (m.kind) {
      case Moment::present:
        Bare::take_events();
        bare.present(presents[m.index].rects);
        break;
      case Moment::start:
        meter.start(now_ns());
        break;
      case Moment::stop:
        meter.stop(now_ns());
        break;
    }
  }
  if (argc > 2) std::printf("bare_cpu_percent %.2f\n", meter.percent());
  return 0;
}
