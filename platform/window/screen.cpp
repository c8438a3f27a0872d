/*
 * Draws frames into an SDL window through an SDL renderer, with black bars where a 4:3 picture
 * leaves room over. A new frame is uploaded to a texture and then takes the same redraw as a
 * repeat of the last one, so repeating it needs no frame data. The picture's place is worked out
 * afresh from the renderer's output size, for drawing and for pointer positions alike, so the two
 * agree after a resize.
 */
#include "screen.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr int kWidth = 640, kHeight = 480;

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
}  // namespace

WindowHost::Screen::Screen(const std::string& title) {
  SDL_Rect desk{0, 0, kWidth, kHeight};
  if (SDL_GetDisplayUsableBounds(0, &desk) != 0) SDL_GetDisplayBounds(0, &desk);
  // A usable desktop of 1920x1040 gives min(3, 2) = 2, a window of 1280x960; one smaller than
  // 640x480 gives 0, raised to 1.
  const int scale = std::max(1, std::min(desk.w / kWidth, desk.h / kHeight));
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kWidth * scale, kHeight * scale,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error_ = SDL_GetError();
    return;
  }
  SDL_SetWindowMinimumSize(window_, kWidth / 2, kHeight / 2);
  // Without vertical sync: presenting must never hold up the program's clock.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  // A renderer without render targets will do: redraw() then copies the frame straight to the
  // window.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    error_ = SDL_GetError();
    return;
  }
  SDL_ShowCursor(SDL_DISABLE);  // the PC's pointer is drawn in the frame
  redraw();
}

WindowHost::Screen::~Screen() {
  // Textures go before their renderer, and the renderer before its window; a constructor that
  // returned early leaves nulls here.
  if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

// Keeps a texture whose size matches, contents included. Format, access and mode are not compared,
// so each texture must be asked for with the same ones every time.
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

void WindowHost::Screen::show(const Frame& frame) {
  if (!ensure_texture(frame_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, frame.width,
                      frame.height, SDL_ScaleModeNearest))
    return;
  SDL_UpdateTexture(frame_, nullptr, frame.rgb.data(), frame.width * 3);
  have_frame_ = true;
  redraw();
}

void WindowHost::Screen::redraw() {
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (have_frame_) {
    const SDL_Rect to = picture();
    const int fw = texture_width(frame_), fh = texture_height(frame_);
    // Sharp scaling: whole pixels up to the next whole multiple at or above the
    // picture's size, then smoothly down to it, so edges stay crisp and no
    // pixel comes out a line wider than its neighbours.
    const int nx = std::max(1, (to.w + fw - 1) / fw), ny = std::max(1, (to.h + fh - 1) / fh);
    // A 320x200 frame in a 1000x750 picture gets nx = 4 and ny = 4: blown up to 1280x800, then
    // shrunk. An exact multiple skips the second texture, and a failure to get or target it falls
    // back to one direct copy.
    if ((nx * fw == to.w && ny * fh == to.h) ||
        !ensure_texture(sharp_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, nx * fw,
                        ny * fh, SDL_ScaleModeLinear) ||
        SDL_SetRenderTarget(renderer_, sharp_) != 0) {
      SDL_RenderCopy(renderer_, frame_, nullptr, &to);
    } else {
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
      // Back to the window before sharp_ becomes the source: a texture cannot be drawn into
      // itself.
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, sharp_, nullptr, &to);
    }
  }
  SDL_RenderPresent(renderer_);
}

void WindowHost::Screen::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

SDL_Rect WindowHost::Screen::picture() const {
  int dw = 0, dh = 0;
  SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  SDL_Rect r{0, 0, dw, dh};
  // Cross-multiplied to compare the shapes without division: 1920x1080 is wider than 4:3, so the
  // width becomes 1080 * 640 / 480 = 1440 and each side bar 240.
  if (dw * kHeight > dh * kWidth) {
    r.w = dh * kWidth / kHeight;
  } else {
    r.h = dw * kHeight / kWidth;
  }
  r.x = (dw - r.w) / 2;
  r.y = (dh - r.h) / 2;
  return r;
}

SDL_Point WindowHost::Screen::to_pc(int wx, int wy) const {
  int ww = 0, wh = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &dw, &dh);
  const SDL_Rect p = picture();
  if (ww <= 0 || wh <= 0 || p.w <= 0 || p.h <= 0) return {0, 0};
  // The centre of the pointer's pixel, in drawable pixels, then in the picture.
  const double dx = (wx + 0.5) * dw / ww, dy = (wy + 0.5) * dh / wh;
  // Floored, not truncated: a point half a unit left of the picture must give -1, outside it,
  // where a cast alone would give 0.
  return {static_cast<int>(std::floor((dx - p.x) * kWidth / p.w)),
          static_cast<int>(std::floor((dy - p.y) * kHeight / p.h))};
}

std::int64_t WindowHost::Screen::refresh_period_ns() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int hz = 60;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    hz = mode.refresh_rate;
  return 1'000'000'000LL / hz;
}

}  // namespace platform
