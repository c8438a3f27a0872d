// The window as the PC's monitor: one 4:3 frame, letterboxed and sharply
// scaled into whatever size the window has.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "window/window_host.h"

namespace platform {

class WindowHost::Screen {
 public:
  // Opens the window at the largest whole multiple of 640x480 that fits the
  // desktop. On failure the reason is in error().
  explicit Screen(const std::string& title);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  Uint32 id() const { return SDL_GetWindowID(window_); }

  // Shows a new frame (640x480 or 320x200), or the last one again.
  void show(const Frame& frame);
  void redraw();
  void toggle_fullscreen();
  // A point of the window (in window coordinates) in the 640x480 space,
  // unclamped: outside the picture it lies outside 0..639, 0..479.
  SDL_Point to_pc(int wx, int wy) const;
  // How often the display refreshes.
  std::int64_t refresh_period_ns() const;

 private:
  // Where the 4:3 picture lies in the drawable area.
  SDL_Rect picture() const;
  bool ensure_texture(SDL_Texture*& texture, Uint32 format, int access, int w, int h,
                      SDL_ScaleMode mode);

  std::string error_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;  // the frame in its own resolution
  SDL_Texture* sharp_ = nullptr;  // the frame blown up by whole multiples
  bool have_frame_ = false;
};

}  // namespace platform
