// A clip's images: a run's pictures laid out as the images of an animated
// GIF, for a writer of the format to put in a file (gif/clip.h, through
// giflib; the page's clip, through its own encoder).
//
// Supports: the pictures as a host presents them (platform/host.h; as an
// observer of the run sees them), each with its emulated time, whatever display
// they come from. The clip is the 4:3 picture at 640x480: the graphics screen
// as it is, the field's and the text screen's pixels repeated to fill it as
// the nearest pixel does, so every picture keeps its own colours exactly.
// Colours: the 16 standard ones in the global table; a picture with others
// (a palette changed) has a table of its own, so the clip is always lossless.
// The first image is the whole picture; each later one only the rectangle
// around what changed, its unchanged pixels transparent. Every image is laid
// on the ones before it (nothing is disposed of), and the clip loops.
// Limitations: GIF counts time in hundredths of a second, and viewers hold a
// picture shorter than 2 of them longer than it should be: the clip's time
// runs in steps of 20 ms, and a step shows the last picture presented by its
// end (at or before it, from the first picture on). A run with no picture
// makes no clip.
// Dependencies: the platform core.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/types.h"

namespace platform {

namespace clip {
// The clip's picture, and its step of time.
inline constexpr int kWidth = 640, kHeight = 480;
inline constexpr std::int64_t kStepNs = 20'000'000;
// The global table: the standard colours (0xRRGGBB), then black up to 32
// entries (a GIF's tables have a power of two), among them the transparent
// index of the images that use the table.
inline constexpr int kGlobalColours = 32;
inline constexpr int kGlobalTransparent = 16;
std::array<std::uint32_t, kGlobalColours> global_colours();

// One image of the clip, as the format writes it.
struct Image {
  int x = 0, y = 0, w = 0, h = 0;       // where it lies on the 640x480 screen
  std::span<const std::uint8_t> pixels;  // w x h indices, row by row
  // A table of its own (0xRRGGBB, a power of two entries), or none: the global one.
  std::span<const std::uint32_t> colours;
  int transparent = -1;  // the index left transparent, or -1 (the first image)
  int delay_cs = 0;      // how long it shows, in hundredths of a second
};
}  // namespace clip

class ClipImages {
 public:
  // Each image goes to write as soon as it is known; write answers false when
  // it could not put it in the clip, and the clip is then given up.
  using Write = std::function<bool(const clip::Image&)>;
  explicit ClipImages(Write write);
  ~ClipImages();
  ClipImages(const ClipImages&) = delete;
  ClipImages& operator=(const ClipImages&) = delete;

  // A picture presented at at_ns; the times never go back.
  void add(std::int64_t at_ns, const Frame& frame);
  // The run ended at end_ns: the last picture shows until then (one step at
  // least). False when the clip could not be made: a write failed, or, with
  // the reason in error(), the run had no picture or one of too many colours.
  bool finish(std::int64_t end_ns);
  const std::string& error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
