// The clip writer (gif/clip.h): the clip's images, as they are given out,
// encoded by giflib into memory, the file written whole once the clip is.
#include "gif/clip.h"

#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "os/file_system.h"

namespace platform {

namespace {

GifColorType gif_colour(std::uint32_t c) {
  return {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
          static_cast<GifByteType>(c)};
}

ColorMapObject* gif_map(std::span<const std::uint32_t> colours) {
  std::vector<GifColorType> table;
  for (const std::uint32_t c : colours) table.push_back(gif_colour(c));
  return GifMakeMapObject(static_cast<int>(table.size()), table.data());
}

// giflib's output: the clip's bytes so far.
int append(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

}  // namespace

// What a clip holds while it is written.
struct ClipWriter::Impl {
  std::filesystem::path path_;
  std::string error_;
  GifFileType* gif = nullptr;       // open once the first image is written
  std::vector<std::uint8_t> bytes;  // the file, as giflib writes it
  ClipImages images_{[this](const clip::Image& image) { return write(image); }};

  explicit Impl(std::filesystem::path file) : path_(std::move(file)) {}
  ~Impl() { close(); }
  void close();
  bool fail(const std::string& why);
  bool open();
  bool write(const clip::Image& image);
  bool finish(std::int64_t end_ns);
};

// An unfinished clip leaves nothing behind.
void ClipWriter::Impl::close() {
  if (gif != nullptr) EGifCloseFile(gif, nullptr);
  gif = nullptr;
  bytes.clear();
}

bool ClipWriter::Impl::fail(const std::string& why) {
  if (error_.empty()) error_ = "cannot write the clip " + path_.string() + ": " + why;
  close();
  return false;
}

bool ClipWriter::Impl::open() {
  int err = 0;
  gif = EGifOpen(&bytes, append, &err);
  if (gif == nullptr) return fail(GifErrorString(err));
  ColorMapObject* map = gif_map(clip::global_colours());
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

bool ClipWriter::Impl::write(const clip::Image& image) {
  if (gif == nullptr && (!error_.empty() || !open())) return false;
  ColorMapObject* map = image.colours.empty() ? nullptr : gif_map(image.colours);
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.TransparentColor = image.transparent < 0 ? NO_TRANSPARENT_COLOR : image.transparent;
  gcb.DelayTime = image.delay_cs;
  GifByteType extension[4];
  EGifGCBToExtension(&gcb, extension);
  bool ok = (image.colours.empty() || map != nullptr) &&
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
            EGifPutImageDesc(gif, image.x, image.y, image.w, image.h, false, map) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<std::size_t>(image.w));
  for (int y = 0; ok && y < image.h; ++y) {
    const auto row = image.pixels.subspan(static_cast<std::size_t>(y * image.w), line.size());
    std::copy(row.begin(), row.end(), line.begin());
    ok = EGifPutLine(gif, line.data(), image.w) == GIF_OK;
  }
  GifFreeMapObject(map);
  // giflib keeps a copy of an image's own table, and drops it unfreed when the
  // next image has none: it is freed here, the image written.
  if (gif->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  return ok || fail(GifErrorString(gif->Error));
}

bool ClipWriter::Impl::finish(std::int64_t end_ns) {
  if (!images_.finish(end_ns)) {
    if (!images_.error().empty()) fail(images_.error());
    return false;
  }
  int err = 0;
  const int closed = EGifCloseFile(gif, &err);
  gif = nullptr;
  if (closed != GIF_OK) return fail(GifErrorString(err));
  if (const int error = os::write_file(path_.string(), bytes); error != 0)
    return fail(std::strerror(error));
  bytes.clear();
  return true;
}

ClipWriter::ClipWriter(std::filesystem::path file)
    : impl_(std::make_unique<Impl>(std::move(file))) {}
ClipWriter::~ClipWriter() = default;
void ClipWriter::add(std::int64_t at_ns, const Frame& frame) { impl_->images_.add(at_ns, frame); }
bool ClipWriter::finish(std::int64_t end_ns) { return impl_->finish(end_ns); }
const std::string& ClipWriter::error() const { return impl_->error_; }

}  // namespace platform
