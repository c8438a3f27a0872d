#include "web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/pc_keyboard.h"
#include "platform/program.h"
#include "web/page_protocol.h"

// The page's side of the host (its scripts, platform/web/*.js).
extern "C" {
void web_host_start();
void web_gamepad_start();
int web_next_event(double* fields);
int web_wait(double latest_ms, double frame_ms);
int web_frame_ready();
void web_present(const std::uint8_t* rgba, int width, int height, const int* rects, int count);
void web_console(const char* bytes, int length, int is_error);
double web_time_of_day_ms();
void web_file_written(const char* name);
void web_host_end(int text_shown);
}

namespace platform {

WebHost::WebHost(bool keeps_files)
    : Host(Settings{.display = true,
                    .terminal = false,
                    .start_time_of_day_ns = static_cast<std::int64_t>(web_time_of_day_ms() * 1e6)}),
      keeps_files_(keeps_files) {
  // The browser's animation frames pace the pictures.
  frame_period_ns = 0;
  web_host_start();
  // The Gamepad API's pads, in its standard layout (gamepads.js).
  web_gamepad_start();
}

std::int64_t WebHost::now_ns() { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }

Wake WebHost::sleep_until(std::int64_t earliest_ns, std::int64_t latest_ns) {
  // The browser has the thread until latest; an event of the page, or the
  // frame the display refused becoming due, ends the sleep at once. A sleep
  // ahead of the program's time that reaches its latest while the page still
  // waits for an animation frame goes on to that frame, at most a frame of a
  // 60 Hz display after its earliest: the program wakes once for the frame and
  // what it has to do before it, not at each look, and the clock absorbs that
  // lateness after such a sleep. A yield of a program running late is never
  // drawn out.
  constexpr std::int64_t kFrame = 1'000'000'000 / 60;
  const std::int64_t now = now_ns();
  const std::int64_t frame_ns =
      earliest_ns > now ? std::max(latest_ns, earliest_ns + kFrame) : latest_ns;
  const auto ms = [now](std::int64_t at) { return static_cast<double>(at - now) / 1e6; };
  const int woken = web_wait(ms(latest_ns), ms(frame_ns));
  sleep_lateness_ns = (woken & web::kWokenDrawnOut) != 0 ? kFrame : 0;
  return (woken & web::kWokenByPage) != 0 ? Wake::input : Wake::deadline;
}

void WebHost::take_input(Machine& m) {
  using namespace web;
  double e[kEventFields];
  while (const int type = web_next_event(e)) {
    switch (type) {
      case kKey: {
        const auto usage = static_cast<int>(e[1]);
        const auto character = static_cast<char32_t>(e[2]);
        const auto modifiers = static_cast<unsigned>(e[3]);
        std::optional<PcKey> key;
        if (types_text(modifiers)) key = key_from_text(character, usage);
        if (!key) key = key_from_press(usage, modifiers, character);
        if (key) input::key(m, key->character, key->scan);
        break;
      }
      case kMove: {
        // A point of the page, in CSS pixels, and where the canvas lies there.
        const display::Point p = display::to_picture(e[1], e[2], 1, 1, {e[3], e[4], e[5], e[6]});
        input::pointer_at(m, p.x, p.y);
        break;
      }
      case kButton:
        if (e[1] != 0) {
          input::button_down(m, kLeftButton);
        } else {
          input::button_up(m, kLeftButton);
        }
        break;
      case kReleaseAll:
        input::release_all(m);
        break;
      case kPadButton:
        input::pad_button(m, static_cast<int>(e[1]), static_cast<int>(e[2]), e[3] != 0);
        break;
      case kPadAxis:
        input::pad_axis(m, static_cast<int>(e[1]), static_cast<int>(e[2]), e[3]);
        break;
      case kPadGone:
        input::pad_removed(m, static_cast<int>(e[1]));
        break;
      case kStop:
        // The page asks for another program: as a closed window, exit code 0.
        input::end_program(m, 0);
      default:
        break;
    }
  }
}

namespace {

PagePicture& shown() {
  static PagePicture picture;
  return picture;
}

}  // namespace

const PagePicture& page_picture() { return shown(); }

bool WebHost::present(Machine&, const Picture& picture) {
  if (!picture.last && web_frame_ready() == 0) return false;
  // The canvas takes RGBA: only what changed is converted, and only that is
  // copied out to the page.
  const Frame& f = picture.frame;
  PagePicture& p = shown();
  const auto size = static_cast<std::size_t>(f.width * f.height * 4);
  p.width = f.width;
  p.height = f.height;
  if (p.rgba.size() != size) p.rgba.assign(size, 255);
  for (const FrameRect& r : picture.changed)
    for (int y = r.y; y < r.y + r.h; ++y) {
      const std::uint8_t* from = &f.rgb[static_cast<std::size_t>((y * f.width + r.x) * 3)];
      std::uint8_t* to = &p.rgba[static_cast<std::size_t>((y * f.width + r.x) * 4)];
      for (int x = 0; x < r.w; ++x, from += 3, to += 4) std::memcpy(to, from, 3);
    }
  // The rectangles go as they are: four ints each.
  static_assert(sizeof(FrameRect) == 4 * sizeof(int) && offsetof(FrameRect, h) == 3 * sizeof(int));
  web_present(p.rgba.data(), f.width, f.height,
              reinterpret_cast<const int*>(picture.changed.data()),
              static_cast<int>(picture.changed.size()));
  text_shown_ = picture.text_shown;
  return true;
}

void WebHost::write_console(Stream stream, std::string_view bytes) {
  web_console(bytes.data(), static_cast<int>(bytes.size()), stream == Stream::err ? 1 : 0);
}

void WebHost::file_written(const std::filesystem::path& file) {
  if (!keeps_files_) return;
  web_file_written(file.filename().c_str());
}

int run_in_page(const std::function<void()>& program, const Run& how, const PageStart& start) {
  // A replay's files are its own folder's, never the player's.
  WebHost host(how.replayer == nullptr);
  if (start.directory != nullptr) host.settings.directory = start.directory;
  if (start.time_of_day_ns >= 0) host.settings.start_time_of_day_ns = start.time_of_day_ns;
  host.settings.hold_replay_end = how.replayer != nullptr;
  const int code = run(host, program, how);
  // The last picture stays on the canvas: a program that ends with text on
  // its text screen leaves it shown there, as DOS left it.
  web_host_end(host.text_shown() ? 1 : 0);
  return code;
}

}  // namespace platform
