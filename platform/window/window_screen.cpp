/*
 * Opens the game's window and draws frames in it, mapping window points back to the picture. The
 * constructor chooses once between an SDL renderer and the window's own surface, and every present
 * follows that choice. Both ways keep the scaled state of earlier frames, so a present may hand
 * over only changed rectangles; a new size forces a full redraw. Drawing and pointer mapping both
 * work from the same picture box, computed from the drawable size at each call, so a resize needs
 * no notice here.
 */
#include "window_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "os/devices.h"

namespace platform {

namespace {
int texture_width(SDL_Texture* t) {
  int w = 0;
  SDL_QueryTexture(t, nullptr, nullptr, &w, nullptr);
  return w;
}
int texture_height(SDL_Texture* t) {
  int h = 0;
  SDL_QueryTexture(t, nullptr, nullptr, nullptr, &h);
  return h;
}

// A device node for a graphics processor that this user may open: without one,
// OpenGL can only run in software, and asking it costs a driver load.
bool gpu_device() {
  std::error_code ec;
  // With the error code, a missing /dev/dri gives an empty loop instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("renderD") && os::may_read_write(entry.path().string())) return true;
  }
  return os::may_read_write("/dev/nvidiactl");
}

// Whether the window's OpenGL runs on a graphics processor: its renderer
// string names none of Mesa's software rasterisers.
bool hardware_gl(SDL_Window* window) {
  // Needs a window created with the OpenGL flag. The context serves only this question and is
  // deleted again, as the renderer makes its own.
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  // A renderer that cannot be named counts as software, which leads to the surface path.
  const char* renderer = get != nullptr ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
  bool hardware = renderer != nullptr;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (renderer != nullptr && std::strstr(renderer, soft) != nullptr) hardware = false;
  SDL_GL_DeleteContext(context);
  return hardware;
}
}  // namespace

std::vector<window::Area> WindowHost::Screen::screens() {
  std::vector<window::Area> areas;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r{};
    // The usable bounds leave out panels and docks; the full bounds stand in where they are not
    // known. A screen with neither is skipped, so a place in the list need not be SDL's display
    // index.
    if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
    areas.push_back({r.x, r.y, r.w, r.h});
  }
  return areas;
}

WindowHost::Screen::Screen(const WindowLook& look, const window::Placement& placed)
    : windowed_(placed.window) {
  // A renderer named in the environment is used as named; otherwise GL where a
  // graphics processor runs it, else the window's surface.
  const char* named = std::getenv("SDL_RENDER_DRIVER");
  use_renderer_ = named != nullptr && *named != '\0';
  // The OpenGL flag has to be given when the window is created, before hardware_gl can ask its
  // question. A renderer named in the environment skips the probe.
  const bool try_gl = !use_renderer_ && gpu_device();
  window_ = SDL_CreateWindow(
      look.title.c_str(), placed.window.x, placed.window.y, placed.window.w, placed.window.h,
      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (try_gl ? SDL_WINDOW_OPENGL : 0) |
          (placed.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (window_ == nullptr) {
    error_ = SDL_GetError();
    return;
  }
  SDL_SetWindowMinimumSize(window_, display::kLeastWidth, display::kLeastHeight);
  if (look.icon_rgba != nullptr) {
    // The surface borrows the icon's pixels, and SDL only reads them, hence the cast. A row is
    // four bytes a pixel: an icon 64 wide has rows of 256 bytes. SDL keeps its own copy for the
    // window, so the surface can go at once.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(look.icon_rgba), look.icon_size, look.icon_size, 32,
        look.icon_size * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
  }
  if (try_gl && hardware_gl(window_)) {
    use_renderer_ = true;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  }
  if (use_renderer_) {
    // Without vertical sync: presenting must never hold up the program's clock.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
    // A renderer without render targets will do too: present_renderer then copies the frame
    // straight to the window.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
      error_ = SDL_GetError();
      return;
    }
  } else if (SDL_GetWindowSurface(window_) == nullptr) {
    error_ = SDL_GetError();
    return;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the PC's pointer is drawn in the frame
  // A frame without pixels paints the window black until the first picture comes.
  const Frame none;
  if (use_renderer_) {
    present_renderer(none, {}, true);
  } else {
    present_surface(none, {}, true);
  }
}

// Textures go before their renderer, which would free them itself and leave these pointers
// dangling, and the renderer before its window. The surface belongs to the window and is not freed
// here.
WindowHost::Screen::~Screen() {
  if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Only the size is compared, so each texture must be asked for with the same format and access
// every time. A new texture has no defined contents and must be filled whole; after a failure the
// pointer is null.
bool WindowHost::Screen::ensure_texture(SDL_Texture*& texture, Uint32 format, int access, int w,
                                        int h, SDL_ScaleMode mode) {
  if (texture != nullptr && texture_width(texture) == w && texture_height(texture) == h)
    return true;
  if (texture != nullptr) SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer_, format, access, w, h);
  if (texture == nullptr) return false;
  SDL_SetTextureScaleMode(texture, mode);
  return true;
}

void WindowHost::Screen::present(const Picture& p) {
  const Frame& f = p.frame;
  // One rectangle of the frame's full size means all of it changed, such as 640 by 480 in a 640 by
  // 480 frame. Several that together cover it still go one by one.
  const bool afresh =
      p.changed.size() == 1 && p.changed[0].w == f.width && p.changed[0].h == f.height;
  if (use_renderer_) {
    present_renderer(f, p.changed, afresh);
  } else {
    present_surface(f, p.changed, afresh);
  }
}

void WindowHost::Screen::present_renderer(const Frame& f, std::span<const FrameRect> changed,
                                          bool afresh) {
  if (!f.rgb.empty()) {
    // Asked before ensure_texture replaces the texture, since a new one needs the whole frame and
    // not just the changes.
    const bool made =
        frame_ == nullptr || texture_width(frame_) != f.width || texture_height(frame_) != f.height;
    if (!ensure_texture(frame_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, f.width,
                        f.height, SDL_ScaleModeNearest))
      return;
    if (afresh || made) {
      SDL_UpdateTexture(frame_, nullptr, f.rgb.data(), f.width * 3);
    } else {
      for (const FrameRect& r : changed) {
        const SDL_Rect at{r.x, r.y, r.w, r.h};
        // The first byte of the part: x 10, y 2 in a frame 640 wide is (2 * 640 + 10) * 3 = 3870.
        // The pitch stays that of the whole frame.
        SDL_UpdateTexture(frame_, &at, &f.rgb[static_cast<std::size_t>((r.y * f.width + r.x) * 3)],
                          f.width * 3);
      }
    }
  }
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // The whole window is drawn again even for a small change, because SDL does not keep the back
  // buffer's contents after a present.
  SDL_RenderClear(renderer_);
  if (frame_ != nullptr) {
    const SDL_Rect to = picture();
    const int fw = texture_width(frame_), fh = texture_height(frame_);
    const int nx = display::sharp_multiple(fw, to.w), ny = display::sharp_multiple(fh, to.h);
    // When whole multiples fill the picture exactly, as 2 by 2 takes 640x480 to 1280x960, one copy
    // is sharp already. Otherwise the frame is enlarged without smoothing into sharp_, then fitted
    // smoothly. The order matters: the last test leaves sharp_ as the target for the branch below.
    if ((nx * fw == to.w && ny * fh == to.h) ||
        !ensure_texture(sharp_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, nx * fw,
                        ny * fh, SDL_ScaleModeLinear) ||
        SDL_SetRenderTarget(renderer_, sharp_) != 0) {
      SDL_RenderCopy(renderer_, frame_, nullptr, &to);
    } else {
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, sharp_, nullptr, &to);
    }
  }
  SDL_RenderPresent(renderer_);
}

void WindowHost::Screen::present_surface(const Frame& f, std::span<const FrameRect> changed,
                                         bool afresh) {
  // The surface is made anew whenever the window's size changes.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (s == nullptr) return;
  const SDL_Rect to = picture();
  const bool valid = !f.rgb.empty();
  // A new surface or a moved picture box makes all that was drawn worthless. Zeroing the scaled
  // size makes the next frame with pixels rebuild the scaler, even at an unchanged frame size.
  if (s != surface_ || to.w != surface_picture_.w || to.h != surface_picture_.h ||
      to.x != surface_picture_.x || to.y != surface_picture_.y) {
    afresh = true;
    surface_ = s;
    surface_picture_ = to;
    scaled_width_ = scaled_height_ = 0;
    filled_ = false;
  }
  if (valid && (f.width != scaled_width_ || f.height != scaled_height_)) {
    scaler_.build(f.width, f.height, to.w, to.h);
    scaled_width_ = f.width;
    scaled_height_ = f.height;
    afresh = true;
  }
  if (afresh) {
    // Around the picture nothing draws: once black, it stays black.
    if (!filled_ || !valid) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    filled_ = true;
    if (valid && to.w > 0 && to.h > 0) scale(f, s, to, {0, 0, f.width, f.height});
    SDL_UpdateWindowSurface(window_);
    return;
  }
  pushed_.clear();
  for (const FrameRect& r : changed) {
    // The changed part is in frame pixels, the result in surface pixels; only the latter can be
    // pushed to the window.
    const SDL_Rect done = scale(f, s, to, r);
    if (done.w > 0 && done.h > 0) pushed_.push_back(done);
  }
  if (!pushed_.empty())
    SDL_UpdateWindowSurfaceRects(window_, pushed_.data(), static_cast<int>(pushed_.size()));
}

SDL_Rect WindowHost::Screen::scale(const Frame& from, SDL_Surface* to, const SDL_Rect& at,
                                   const FrameRect& part) const {
  const SDL_PixelFormat* f = to->format;
  // A window's surface is direct colour; a 10-bit channel's negative loss
  // takes its 8 bits as they are.
  const window::PixelFormat format{f->BytesPerPixel,
                                   std::max(0, int{f->Rloss}),
                                   std::max(0, int{f->Gloss}),
                                   std::max(0, int{f->Bloss}),
                                   f->Rshift,
                                   f->Gshift,
                                   f->Bshift,
                                   f->Amask};
  // Some surfaces have valid pixels only while locked, so the pointer is read after this.
  if (SDL_MUSTLOCK(to)) SDL_LockSurface(to);
  const window::Drawn d = scaler_.scale(
      from, part, {static_cast<std::uint8_t*>(to->pixels), to->pitch, at.x, at.y, format});
  if (SDL_MUSTLOCK(to)) SDL_UnlockSurface(to);
  return {d.x, d.y, d.w, d.h};
}

window::Placement WindowHost::Screen::placement() const {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  window::Area a = windowed_;
  if (!full) {
    // The place of the window's frame, where a window opened there is put:
    // the window itself lies inside it, below the title bar.
    int top = 0, left = 0;
    SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr);
    SDL_GetWindowPosition(window_, &a.x, &a.y);
    // With a left border of 5 and a title bar of 30, a window at 105, 130 is kept as 100, 100.
    // Keeping the inner position would shift the window by its borders at every start.
    a.x -= left;
    a.y -= top;
    SDL_GetWindowSize(window_, &a.w, &a.h);
  }
  return {a, full};
}

void WindowHost::Screen::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  // Noted before the switch, while the window still has its windowed size; placement() returns
  // this for as long as it is fullscreen.
  if (!full) windowed_ = placement().window;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

SDL_Point WindowHost::Screen::drawable() const {
  int dw = 0, dh = 0;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  } else {
    SDL_GetWindowSizeInPixels(window_, &dw, &dh);
  }
  return {dw, dh};
}

SDL_Rect WindowHost::Screen::picture() const {
  const SDL_Point d = drawable();
  const display::Box b = display::picture_box(d.x, d.y);
  return {static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.w),
          static_cast<int>(b.h)};
}

display::Point WindowHost::Screen::to_pc(int wx, int wy) const {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (ww <= 0 || wh <= 0) return {0, 0};
  const SDL_Point d = drawable();
  // The factors turn window coordinates into pixels: 1600 pixels across a window 800 wide gives 2,
  // so x 100 is pixel 200.
  return display::to_picture(wx, wy, static_cast<double>(d.x) / ww, static_cast<double>(d.y) / wh,
                             display::picture_box(d.x, d.y));
}

std::int64_t WindowHost::Screen::refresh_period_ns() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int hz = 60;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    hz = mode.refresh_rate;
  // The rate is above zero here, 60 when the display reports none, which gives 16,666,666 ns.
  return 1'000'000'000LL / hz;
}

}  // namespace platform
