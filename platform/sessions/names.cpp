// The names of the sessions' files (sessions/names.h).
#include "sessions/names.h"

namespace platform::sessions {

namespace {

// An n of 1 or less adds no number, so a caller that finds the plain name taken counts on from 2,
// as keep() does.
std::string numbered(const std::string& stem, int n, const char* extension) {
  return (n <= 1 ? stem : stem + "-" + std::to_string(n)) + extension;
}

}  // namespace

// The fields run from year to second, zero-padded, so sorting by name sorts by time; the keeper
// relies on this to find the oldest.
std::string stamp(const std::tm& local) {
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
  return text;
}

std::string recording_name(const record::Recording& r, const std::tm& local, int n) {
  const auto series = record::series_of(r);
  // A session that ended without a series is named track0_0laps.
  const int track = series.empty() ? 0 : series.back().track;
  const int laps = series.empty() ? 0 : series.back().laps;
  return numbered(stamp(local) + "_track" + std::to_string(track) + "_" + std::to_string(laps) +
                      (laps == 1 ? "lap" : "laps") + "_class" +
                      std::to_string(r.start.processor_class),
                  n, kExtension);
}

std::string screenshot_name(const std::string& program, const std::tm& local, int n) {
  return numbered(program + "-" + stamp(local), n, ".png");
}

std::tm local_time(std::time_t now) {
  std::tm local{};
  // std::localtime returns a pointer to storage that later calls reuse, so the value is copied; if
  // it returns null, the zeroed tm stands.
  if (const std::tm* t = std::localtime(&now)) local = *t;
  return local;
}

}  // namespace platform::sessions
