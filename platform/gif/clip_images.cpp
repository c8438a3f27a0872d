// The clip's images (gif/clip_images.h): pictures laid on the 640x480 screen,
// kept until their step of time is over, then given out as the rectangle that
// changed.
#include "gif/clip_images.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/video/colours.h"

namespace platform {

namespace {

// The longest a GIF holds a picture, in hundredths of a second.
constexpr std::int64_t kMaxDelay = 65535;

std::uint32_t packed(Rgb c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }

struct Rect {
  int x0 = clip::kWidth, y0 = clip::kHeight, x1 = -1, y1 = -1;  // inclusive
  bool empty() const { return x1 < x0; }
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};

using Canvas = std::vector<std::uint32_t>;  // 0xRRGGBB, kWidth x kHeight

// Colours and their indices in a table, in the order they were added; a
// clip's tables hold at most 256, looked up by halves.
class Indices {
 public:
  void clear() { sorted_.clear(); }
  std::size_t size() const { return sorted_.size(); }
  // The colour's index, or -1.
  int find(std::uint32_t c) const {
    const auto it = at(c);
    return it != sorted_.end() && it->first == c ? it->second : -1;
  }
  // The colour with the next index, when it is new: whether it was.
  bool add(std::uint32_t c) {
    const auto it = at(c);
    if (it != sorted_.end() && it->first == c) return false;
    sorted_.insert(it, {c, static_cast<int>(sorted_.size())});
    return true;
  }

 private:
  using Entry = std::pair<std::uint32_t, int>;
  std::vector<Entry>::const_iterator at(std::uint32_t c) const {
    return std::lower_bound(sorted_.begin(), sorted_.end(), c,
                            [](const Entry& e, std::uint32_t v) { return e.first < v; });
  }
  std::vector<Entry> sorted_;
};

Rect changed(const Canvas& was, const Canvas& now) {
  Rect b;
  for (int y = 0; y < clip::kHeight; ++y) {
    const std::uint32_t* a = &was[static_cast<std::size_t>(y * clip::kWidth)];
    const std::uint32_t* c = &now[static_cast<std::size_t>(y * clip::kWidth)];
    int x = 0;
    while (x < clip::kWidth && a[x] == c[x]) ++x;
    if (x == clip::kWidth) continue;
    int last = clip::kWidth - 1;
    while (a[last] == c[last]) --last;
    b.x0 = std::min(b.x0, x);
    b.x1 = std::max(b.x1, last);
    b.y0 = std::min(b.y0, y);
    b.y1 = y;
  }
  return b;
}

// Each pixel of the canvas takes the frame's pixel it falls in.
void fill(Canvas& to, const Frame& frame) {
  std::array<int, clip::kWidth> from_x{};
  for (int x = 0; x < clip::kWidth; ++x)
    from_x[static_cast<std::size_t>(x)] = x * frame.width / clip::kWidth;
  for (int y = 0; y < clip::kHeight; ++y) {
    const std::uint8_t* row =
        &frame.rgb[static_cast<std::size_t>(y * frame.height / clip::kHeight * frame.width * 3)];
    std::uint32_t* out = &to[static_cast<std::size_t>(y * clip::kWidth)];
    for (int x = 0; x < clip::kWidth; ++x) {
      const std::uint8_t* p = row + from_x[static_cast<std::size_t>(x)] * 3;
      out[x] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
  }
}

}  // namespace

std::array<std::uint32_t, clip::kGlobalColours> clip::global_colours() {
  std::array<std::uint32_t, kGlobalColours> colours{};
  for (std::size_t i = 0; i < kStandardColours.size(); ++i) colours[i] = packed(kStandardColours[i]);
  return colours;
}

// What the clip holds while it is made.
struct ClipImages::Impl {
  Write write_;
  std::string error_;
  bool failed_ = false;
  Indices global;  // the standard colours' indices in the global table
  std::int64_t first_ns_ = 0;
  bool started_ = false;
  bool written_any_ = false;
  Canvas written_;  // the picture as the images given out so far leave it
  Canvas pending_;  // the picture that shows from pending_step_ on
  Canvas scratch_;  // the newest picture, while it is compared
  std::int64_t pending_step_ = 0;
  // The image being given out.
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint32_t> colours_;

  explicit Impl(Write write);
  bool fail(const std::string& why);
  std::int64_t step_of(std::int64_t at_ns) const;
  void add(std::int64_t at_ns, const Frame& frame);
  bool indices(const Rect& r, bool whole, int& transparent);
  bool give(const Rect& r, bool whole, std::int64_t delay);
  void emit(std::int64_t steps);
  bool finish(std::int64_t end_ns);
};

ClipImages::Impl::Impl(Write write) : write_(std::move(write)) {
  const auto size = static_cast<std::size_t>(clip::kWidth * clip::kHeight);
  written_.assign(size, 0);
  pending_.assign(size, 0);
  scratch_.assign(size, 0);
  for (const Rgb c : kStandardColours) global.add(packed(c));
}

bool ClipImages::Impl::fail(const std::string& why) {
  if (!failed_) error_ = why;
  failed_ = true;
  return false;
}

std::int64_t ClipImages::Impl::step_of(std::int64_t at_ns) const {
  // From the moment it is presented, a picture shows at the next step's start.
  return (at_ns - first_ns_ + clip::kStepNs - 1) / clip::kStepNs;
}

void ClipImages::Impl::add(std::int64_t at_ns, const Frame& frame) {
  if (failed_ || frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != static_cast<std::size_t>(frame.width * frame.height * 3))
    return;
  if (!started_) {
    started_ = true;
    first_ns_ = at_ns;
    fill(pending_, frame);
    return;
  }
  fill(scratch_, frame);
  if (scratch_ == pending_) return;
  // Within one step the newest picture is the one that shows.
  const std::int64_t step = std::max(step_of(at_ns), pending_step_);
  if (step > pending_step_) {
    emit(step - pending_step_);
    pending_step_ = step;
  }
  pending_.swap(scratch_);
}

// The pending picture's pixels in the rectangle, as indices: of the global
// table when its colours are all standard, else of a table of their own.
// Unchanged pixels are transparent, except in a whole picture.
bool ClipImages::Impl::indices(const Rect& r, bool whole, int& transparent) {
  const auto kept = [&](std::size_t at) { return !whole && pending_[at] == written_[at]; };
  const auto at = [&](int x, int y) { return static_cast<std::size_t>(y * clip::kWidth + x); };
  bool standard = true;
  for (int y = r.y0; y <= r.y1 && standard; ++y)
    for (int x = r.x0; x <= r.x1 && standard; ++x)
      standard = kept(at(x, y)) || global.find(pending_[at(x, y)]) >= 0;
  Indices local;
  colours_.clear();
  if (!standard) {
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        if (!kept(at(x, y)) && local.add(pending_[at(x, y)])) {
          colours_.push_back(pending_[at(x, y)]);
          if (colours_.size() > 255) return false;
        }
    transparent = static_cast<int>(colours_.size());
    std::size_t size = 2;
    while (size < colours_.size() + 1) size *= 2;
    colours_.resize(size, 0);
  } else {
    transparent = clip::kGlobalTransparent;
  }
  const auto& table = standard ? global : local;
  pixels_.clear();
  std::uint32_t last = 0xFFFFFFFF;
  int last_index = 0;
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) {
      const std::uint32_t c = pending_[at(x, y)];
      if (kept(at(x, y))) {
        pixels_.push_back(static_cast<std::uint8_t>(transparent));
        continue;
      }
      if (c != last) {
        last = c;
        last_index = table.find(c);
      }
      pixels_.push_back(static_cast<std::uint8_t>(last_index));
    }
  return true;
}

bool ClipImages::Impl::give(const Rect& r, bool whole, std::int64_t delay) {
  int transparent = clip::kGlobalTransparent;
  if (!indices(r, whole, transparent)) return fail("a picture has more than 255 colours");
  const clip::Image image{r.x0, r.y0, r.w(), r.h(), pixels_, colours_,
                          whole ? -1 : transparent, static_cast<int>(delay)};
  if (!write_(image)) failed_ = true;
  return !failed_;
}

// Gives out the pending picture, to show for that many steps.
void ClipImages::Impl::emit(std::int64_t steps) {
  if (failed_) return;
  // The first picture is given whole; each later one as the rectangle around
  // what changed. One that changed nothing (it went back to what was given
  // before within its step) is one pixel left as it is.
  const bool whole = !written_any_;
  Rect r = whole ? Rect{0, 0, clip::kWidth - 1, clip::kHeight - 1} : changed(written_, pending_);
  if (r.empty()) r = {0, 0, 0, 0};
  std::int64_t delay = steps * (clip::kStepNs / 10'000'000);
  if (!give(r, whole, std::min(delay, kMaxDelay))) return;
  written_any_ = true;
  written_ = pending_;
  // A wait longer than a GIF holds a picture goes on in pictures that change nothing.
  for (delay -= kMaxDelay; delay > 0; delay -= kMaxDelay)
    if (!give({0, 0, 0, 0}, false, std::min(delay, kMaxDelay))) return;
}

bool ClipImages::Impl::finish(std::int64_t end_ns) {
  if (failed_) return false;
  if (!started_) return fail("the run presented no picture");
  emit(std::max<std::int64_t>(step_of(end_ns) - pending_step_, 1));
  return !failed_;
}

ClipImages::ClipImages(Write write) : impl_(std::make_unique<Impl>(std::move(write))) {}
ClipImages::~ClipImages() = default;
void ClipImages::add(std::int64_t at_ns, const Frame& frame) { impl_->add(at_ns, frame); }
bool ClipImages::finish(std::int64_t end_ns) { return impl_->finish(end_ns); }
const std::string& ClipImages::error() const { return impl_->error_; }

}  // namespace platform
