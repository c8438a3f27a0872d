// The window as the PC's monitor: one 4:3 frame, letterboxed and sharply
// scaled into whatever size the window has.
//
// Two ways to the screen. Where OpenGL runs on a graphics processor, SDL's GL
// renderer scales the frame; elsewhere (GL done in software: virtual machines,
// remote desktops, Xvfb) the frame is scaled here into the window's own
// surface. Either way the frame is kept between presents and only the parts
// that changed are composed, scaled and pushed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/host.h"
#include "scaler.h"
#include "settings.h"
#include "window/window_host.h"

namespace platform {

class WindowHost::Screen {
 public:
  // Opens the window as placed (see window::opening). On failure the reason
  // is in error().
  Screen(const WindowLook& look, const window::Placement& placed);
  // The usable areas of the screens there are, the primary first.
  static std::vector<window::Area> screens();
  // How the window stands now, to keep for the next start.
  window::Placement placement() const;
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool ok() const { return window_ != nullptr && (renderer_ != nullptr || !use_renderer_); }
  const std::string& error() const { return error_; }
  Uint32 id() const { return SDL_GetWindowID(window_); }
  // Presents what changed of the picture.
  void present(const Picture& p);
  void toggle_fullscreen();
  // A point of the window (in window coordinates) in the 640x480 space,
  // unclamped: outside the picture it lies outside 0..639, 0..479.
  display::Point to_pc(int wx, int wy) const;
  // How often the display refreshes.
  std::int64_t refresh_period_ns() const;

 private:
  // Where the 4:3 picture lies in the drawable area.
  SDL_Rect picture() const;
  SDL_Point drawable() const;
  bool ensure_texture(SDL_Texture*& texture, Uint32 format, int access, int w, int h,
                      SDL_ScaleMode mode);
  void present_renderer(const Frame& f, std::span<const FrameRect> changed, bool afresh);
  void present_surface(const Frame& f, std::span<const FrameRect> changed, bool afresh);
  // Scales a part of a frame into the surface; the part of the surface it drew.
  SDL_Rect scale(const Frame& from, SDL_Surface* to, const SDL_Rect& at,
                 const FrameRect& part) const;

  std::string error_;
  SDL_Window* window_ = nullptr;
  bool use_renderer_ = false;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;  // the frame in its own resolution
  SDL_Texture* sharp_ = nullptr;  // the frame blown up by whole multiples
  // The surface path: the surface last drawn on and the scaling to its picture.
  SDL_Surface* surface_ = nullptr;
  SDL_Rect surface_picture_{};
  // Whether the surface is black around its picture.
  bool filled_ = false;
  window::Area windowed_{};  // the window's size and place when last windowed
  int scaled_width_ = 0, scaled_height_ = 0;  // the frame size the axes are for
  window::Scaler scaler_;
  std::vector<SDL_Rect> pushed_;  // the parts of the surface a present pushes, kept for the next
};

}  // namespace platform
