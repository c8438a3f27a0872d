#include "core/video/layers.h"

#include <algorithm>

#include "core/machine.h"
#include "core/video/font.h"
#include "platform/layers.h"

namespace platform {

namespace {

constexpr int kGlyph = 8;     // the 8x8 font's cell
constexpr int kPad = 2;       // the backing's margin around its text
constexpr int kLeading = 10;  // from one message line to the next
// Beyond this many lines a message is cut: it is a warning, not a page.
constexpr std::size_t kMostLines = 5;

constexpr Rgb kBacking{0x10, 0x10, 0x18};
constexpr Rgb kPlain{0xE8, 0xE8, 0xE8}, kAhead{0x55, 0xFF, 0x55}, kBehind{0xFF, 0x55, 0x55};
constexpr Rgb kMessage{0xFF, 0xFF, 0x55};
// The ghost's two colours, in a checker: none of the field's palettes has
// either beside the other, so it never reads as the player's turtle.
constexpr Rgb kGhostA{0x55, 0xFF, 0xFF}, kGhostB{0xFF, 0xFF, 0xFF};

FrameRect clipped(const FrameRect& r, const Frame& f) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, f.width), y1 = std::min(r.y + r.h, f.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::uint8_t* at(Frame& f, int x, int y) {
  return &f.rgb[static_cast<std::size_t>((y * f.width + x) * 3)];
}

void put(Frame& f, int x, int y, Rgb c) {
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
  std::uint8_t* p = at(f, x, y);
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

void fill(Frame& f, const FrameRect& r, Rgb c) {
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) put(f, x, y, c);
}

void text(Frame& f, int x, int y, std::string_view s, Rgb c) {
  draw_8x8_text(x, y, s, [&](int px, int py) { put(f, px, py, c); });
}

// A message in lines of at most columns characters, broken at its line ends
// and at blanks where it can be (a long path is broken where it must).
std::vector<std::string> wrapped(std::string_view s, std::size_t columns) {
  std::vector<std::string> lines;
  while (!s.empty() && lines.size() < kMostLines) {
    std::size_t cut = std::min(s.size(), s.find('\n'));
    if (cut > columns) {
      const std::size_t blank = s.rfind(' ', columns);
      cut = blank == std::string_view::npos || blank == 0 ? columns : blank;
    }
    lines.emplace_back(s.substr(0, cut));
    s.remove_prefix(cut);
    if (!s.empty() && s.front() == '\n') s.remove_prefix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  }
  return lines;
}

}  // namespace

void Layers::set_ghost(std::optional<GhostPose> pose) {
  if (pose == ghost_) return;
  ghost_ = pose;
  changed();
}

void Layers::show_corner(std::string text, Tone tone, std::int64_t until_ns) {
  corner_ = {std::move(text), until_ns, tone};
  changed();
}

void Layers::show_message(std::string text, std::int64_t until_ns) {
  message_ = {std::move(text), until_ns, Tone::plain};
  changed();
}

bool Layers::place(Machine& m, std::int64_t now) {
  if (refresh) refresh(m);
  for (Line* line : {&corner_, &message_}) {
    if (!line->text.empty() && now >= line->until) {
      line->text.clear();
      changed();
    }
  }
  return version_ != presented_;
}

std::int64_t Layers::next_change(std::int64_t next_frame) const {
  if (refresh || version_ != presented_) return next_frame;
  std::int64_t at = kNever;
  for (const Line* line : {&corner_, &message_})
    if (!line->text.empty()) at = std::min(at, line->until);
  // A line's end shows at the first frame from it.
  return at == kNever ? kNever : std::max(at, next_frame);
}

std::span<const FrameRect> Layers::lay(const Machine& m, Frame& f,
                                       std::span<const FrameRect> changed) {
  saved_.clear();
  lay_ghost(m, f);
  lay_corner(f);
  lay_message(f);
  laying_ = version_;
  // Layers that lie as they lay in the host's picture change nothing in it.
  const bool same = version_ == presented_ && saved_.size() == laid_.size() &&
                    std::equal(saved_.begin(), saved_.end(), laid_.begin(),
                               [](const Saved& s, const FrameRect& r) { return s.at == r; });
  if (same) return changed;
  rects_.assign(changed.begin(), changed.end());
  for (const FrameRect& r : laid_) rects_.push_back(clipped(r, f));
  for (const Saved& s : saved_) rects_.push_back(s.at);
  std::erase_if(rects_, [](const FrameRect& r) { return r.w == 0 || r.h == 0; });
  return rects_;
}

void Layers::lift(Frame& f, bool taken) {
  // In the reverse order of laying: where layers overlap, the first one's
  // save holds the picture itself.
  for (auto s = saved_.rbegin(); s != saved_.rend(); ++s) {
    const std::uint8_t* from = s->rgb.data();
    const auto row = static_cast<std::size_t>(s->at.w * 3);
    for (int y = s->at.y; y < s->at.y + s->at.h; ++y, from += row)
      std::copy(from, from + row, at(f, s->at.x, y));
  }
  if (!taken) return;
  laid_.clear();
  for (const Saved& s : saved_) laid_.push_back(s.at);
  presented_ = laying_;
}

void Layers::save(const Frame& f, const FrameRect& r) {
  const FrameRect in = clipped(r, f);
  Saved s{in, {}};
  s.rgb.reserve(static_cast<std::size_t>(in.w * in.h * 3));
  for (int y = in.y; y < in.y + in.h; ++y) {
    const auto* p = &f.rgb[static_cast<std::size_t>((y * f.width + in.x) * 3)];
    s.rgb.insert(s.rgb.end(), p, p + in.w * 3);
  }
  saved_.push_back(std::move(s));
}

void Layers::lay_ghost(const Machine& m, Frame& f) {
  // The field's frame is the field itself, pixel for pixel.
  if (!ghost_ || m.monitor() != Monitor::field) return;
  const int c = TurtleField::column_of(ghost_->x), r = TurtleField::row_of(ghost_->y);
  constexpr int reach = TurtleShape::kReach;
  save(f, {c - reach, r - reach, TurtleShape::kSpan, TurtleShape::kSpan});
  const TurtleShape shape = turtle_shape(ghost_->heading);
  for (int i = 0; i < shape.count; ++i) {
    const TurtleShape::Point o = shape.points[static_cast<std::size_t>(i)];
    const int x = c + o.x, y = r + o.y;
    // Beneath the player's turtle where they meet.
    if (m.field.under_turtle(x, y)) continue;
    put(f, x, y, ((x + y) & 1) == 0 ? kGhostA : kGhostB);
  }
}

// The corner line shows at the lap line, where the turtle, racing the lap's
// way round, has just passed the top left corner: of the field's corners it
// is the one the turtle is farthest from in the moments the line shows. Its
// backing covers the frame's wall first, which no one drives on.
void Layers::lay_corner(Frame& f) {
  if (corner_.text.empty()) return;
  const FrameRect box{0, 0, static_cast<int>(corner_.text.size()) * kGlyph + 2 * kPad,
                      kGlyph + 2 * kPad};
  save(f, box);
  fill(f, clipped(box, f), kBacking);
  const Rgb c = corner_.tone == Tone::ahead    ? kAhead
                : corner_.tone == Tone::behind ? kBehind
                                               : kPlain;
  text(f, kPad, kPad, corner_.text, c);
}

// A message lies along the bottom, left, where a host's own text is read.
void Layers::lay_message(Frame& f) {
  if (message_.text.empty()) return;
  const auto columns = static_cast<std::size_t>(std::max(1, (f.width - 2 * kPad) / kGlyph));
  const std::vector<std::string> lines = wrapped(message_.text, columns);
  std::size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  const int h = static_cast<int>(lines.size()) * kLeading - (kLeading - kGlyph) + 2 * kPad;
  const FrameRect box{0, f.height - h, static_cast<int>(longest) * kGlyph + 2 * kPad, h};
  save(f, box);
  fill(f, clipped(box, f), kBacking);
  int y = box.y + kPad;
  for (const std::string& l : lines) {
    text(f, kPad, y, l, kMessage);
    y += kLeading;
  }
}

void show_warning(Machine& m, std::string line) {
  m.layers.show_message(std::move(line), m.host.now_ns() + kWarningNs);
}

void keep_warnings(Machine& m, std::string lines) {
  m.layers.show_message(std::move(lines), Layers::kNever);
}

}  // namespace platform
