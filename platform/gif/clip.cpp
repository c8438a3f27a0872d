// The clip writer (gif/clip.h): pictures laid on the 640x480 canvas, kept
// until their step of time is over, then written as the rectangle that changed.
#include "gif/clip.h"

#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/video/colours.h"

namespace platform {

namespace {

// The global table: the standard colours, then the transparent index, in a
// table of 32 (a GIF's tables have a power of two entries).
constexpr int kTransparent = 16;
constexpr int kGlobalColours = 32;
// The longest a GIF holds a picture, in hundredths of a second.
constexpr std::int64_t kMaxDelay = 65535;

std::uint32_t packed(Rgb c) { return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b; }

GifColorType gif_colour(std::uint32_t c) {
  return {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
          static_cast<GifByteType>(c)};
}

struct Rect {
  int x0 = clip::kWidth, y0 = clip::kHeight, x1 = -1, y1 = -1;  // inclusive
  bool empty() const { return x1 < x0; }
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};

Rect changed(const std::vector<std::uint32_t>& was, const std::vector<std::uint32_t>& now) {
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

}  // namespace

// What a clip holds while it is made.
struct ClipWriter::Impl {
  using Canvas = std::vector<std::uint32_t>;  // 0xRRGGBB, kWidth x kHeight

  std::filesystem::path path_;
  std::string error_;
  GifFileType* gif = nullptr;                     // open once the first picture is written
  std::filesystem::path temporary;                // where it is written until it is whole
  std::unordered_map<std::uint32_t, int> global;  // colour -> index in the global table
  std::int64_t first_ns_ = 0;
  bool started_ = false;
  bool written_any_ = false;
  Canvas written_;  // the picture as the images written so far leave it
  Canvas pending_;  // the picture that shows from pending_step_ on
  Canvas scratch_;  // the newest picture, while it is compared
  std::int64_t pending_step_ = 0;

  explicit Impl(std::filesystem::path file);
  ~Impl() { close(); }
  void close();
  bool fail(const std::string& why);
  std::int64_t step_of(std::int64_t at_ns) const;
  void add(std::int64_t at_ns, const Frame& frame);
  bool open();
  bool indices(const Rect& r, bool whole, std::vector<GifPixelType>& pixels,
               std::vector<GifColorType>& colours, int& transparent) const;
  bool write_image(const Rect& r, bool whole, std::int64_t delay);
  void emit(std::int64_t steps);
  bool finish(std::int64_t end_ns);
};

ClipWriter::Impl::Impl(std::filesystem::path file) : path_(std::move(file)) {
  const auto size = static_cast<std::size_t>(clip::kWidth * clip::kHeight);
  written_.assign(size, 0);
  pending_.assign(size, 0);
  scratch_.assign(size, 0);
}

// An unfinished clip leaves nothing behind.
void ClipWriter::Impl::close() {
  if (gif != nullptr) EGifCloseFile(gif, nullptr);
  gif = nullptr;
  if (!temporary.empty()) ::unlink(temporary.c_str());
  temporary.clear();
}

bool ClipWriter::Impl::fail(const std::string& why) {
  if (error_.empty()) error_ = "cannot write the clip " + path_.string() + ": " + why;
  close();
  return false;
}

std::int64_t ClipWriter::Impl::step_of(std::int64_t at_ns) const {
  // From the moment it is presented, a picture shows at the next step's start.
  return (at_ns - first_ns_ + clip::kStepNs - 1) / clip::kStepNs;
}

// Each pixel of the canvas takes the frame's pixel it falls in.
static void fill(std::vector<std::uint32_t>& to, const Frame& frame) {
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

void ClipWriter::Impl::add(std::int64_t at_ns, const Frame& frame) {
  if (!error_.empty() || frame.width <= 0 || frame.height <= 0 ||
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

bool ClipWriter::Impl::open() {
  std::string name = path_.string() + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return fail(std::strerror(errno));
  temporary = name;
  // The clip's file as any other the player makes, not the private one mkstemp gives.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  int err = 0;
  gif = EGifOpenFileHandle(fd, &err);
  if (gif == nullptr) {
    ::close(fd);
    return fail(GifErrorString(err));
  }
  std::array<GifColorType, kGlobalColours> colours{};
  for (std::size_t i = 0; i < kStandardColours.size(); ++i) {
    colours[i] = gif_colour(packed(kStandardColours[i]));
    global.emplace(packed(kStandardColours[i]), static_cast<int>(i));
  }
  ColorMapObject* map = GifMakeMapObject(kGlobalColours, colours.data());
  EGifSetGifVersion(gif, true);
  static constexpr GifByteType kLoop[] = {1, 0, 0};  // played again and again
  const bool ok =
      map != nullptr && EGifPutScreenDesc(gif, clip::kWidth, clip::kHeight, 8, 0, map) == GIF_OK &&
      EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
      EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
      EGifPutExtensionBlock(gif, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  GifFreeMapObject(map);
  return ok || fail(GifErrorString(gif->Error));
}

// The pending picture's pixels in the rectangle, as indices: of the global
// table when its colours are all standard, else of a table of their own
// (colours). Unchanged pixels are transparent, except in a whole picture.
bool ClipWriter::Impl::indices(const Rect& r, bool whole, std::vector<GifPixelType>& pixels,
                               std::vector<GifColorType>& colours, int& transparent) const {
  const auto kept = [&](std::size_t at) { return !whole && pending_[at] == written_[at]; };
  const auto at = [&](int x, int y) { return static_cast<std::size_t>(y * clip::kWidth + x); };
  bool standard = true;
  for (int y = r.y0; y <= r.y1 && standard; ++y)
    for (int x = r.x0; x <= r.x1 && standard; ++x)
      standard = kept(at(x, y)) || global.contains(pending_[at(x, y)]);
  std::unordered_map<std::uint32_t, int> local;
  colours.clear();
  if (!standard) {
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        if (!kept(at(x, y)) &&
            local.try_emplace(pending_[at(x, y)], static_cast<int>(local.size())).second)
          colours.push_back(gif_colour(pending_[at(x, y)]));
    if (colours.size() > 255) return false;
    transparent = static_cast<int>(colours.size());
    int size = 2;
    while (size < transparent + 1) size *= 2;
    colours.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  } else {
    transparent = kTransparent;
  }
  const auto& table = standard ? global : local;
  pixels.clear();
  std::uint32_t last = 0xFFFFFFFF;
  int last_index = 0;
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) {
      const std::uint32_t c = pending_[at(x, y)];
      if (kept(at(x, y))) {
        pixels.push_back(static_cast<GifPixelType>(transparent));
        continue;
      }
      if (c != last) {
        last = c;
        last_index = table.at(c);
      }
      pixels.push_back(static_cast<GifPixelType>(last_index));
    }
  return true;
}

bool ClipWriter::Impl::write_image(const Rect& r, bool whole, std::int64_t delay) {
  std::vector<GifPixelType> pixels;
  std::vector<GifColorType> colours;
  int transparent = kTransparent;
  if (!indices(r, whole, pixels, colours, transparent))
    return fail("a picture has more than 255 colours");
  ColorMapObject* map = colours.empty()
                            ? nullptr
                            : GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.TransparentColor = whole ? NO_TRANSPARENT_COLOR : transparent;
  gcb.DelayTime = static_cast<int>(delay);
  GifByteType extension[4];
  EGifGCBToExtension(&gcb, extension);
  bool ok = (colours.empty() || map != nullptr) &&
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
            EGifPutImageDesc(gif, r.x0, r.y0, r.w(), r.h(), false, map) == GIF_OK;
  for (int y = 0; ok && y < r.h(); ++y)
    ok = EGifPutLine(gif, &pixels[static_cast<std::size_t>(y * r.w())], r.w()) == GIF_OK;
  GifFreeMapObject(map);
  // giflib keeps a copy of an image's own table, and drops it unfreed when the
  // next image has none: it is freed here, the image written.
  if (gif->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  return ok || fail(GifErrorString(gif->Error));
}

// Writes the pending picture, to show for that many steps.
void ClipWriter::Impl::emit(std::int64_t steps) {
  if (!error_.empty() || (gif == nullptr && !open())) return;
  // The first picture is written whole; each later one as the rectangle
  // around what changed. One that changed nothing (it went back to what was
  // written before within its step) is one pixel left as it is.
  const bool whole = !written_any_;
  Rect r = whole ? Rect{0, 0, clip::kWidth - 1, clip::kHeight - 1} : changed(written_, pending_);
  if (r.empty()) r = {0, 0, 0, 0};
  std::int64_t delay = steps * (clip::kStepNs / 10'000'000);
  if (!write_image(r, whole, std::min(delay, kMaxDelay))) return;
  written_any_ = true;
  written_ = pending_;
  // A wait longer than a GIF holds a picture goes on in pictures that change nothing.
  for (delay -= kMaxDelay; delay > 0; delay -= kMaxDelay)
    if (!write_image({0, 0, 0, 0}, false, std::min(delay, kMaxDelay))) return;
}

bool ClipWriter::Impl::finish(std::int64_t end_ns) {
  if (!error_.empty()) return false;
  if (!started_) return fail("the run presented no picture");
  emit(std::max<std::int64_t>(step_of(end_ns) - pending_step_, 1));
  if (!error_.empty()) return false;
  int err = 0;
  const int closed = EGifCloseFile(gif, &err);
  gif = nullptr;
  if (closed != GIF_OK) return fail(GifErrorString(err));
  std::error_code e;
  std::filesystem::rename(temporary, path_, e);
  if (e) return fail(e.message());
  temporary.clear();
  return true;
}

ClipWriter::ClipWriter(std::filesystem::path file)
    : impl_(std::make_unique<Impl>(std::move(file))) {}
ClipWriter::~ClipWriter() = default;
void ClipWriter::add(std::int64_t at_ns, const Frame& frame) { impl_->add(at_ns, frame); }
bool ClipWriter::finish(std::int64_t end_ns) { return impl_->finish(end_ns); }
const std::string& ClipWriter::error() const { return impl_->error_; }

}  // namespace platform
