// The names the sessions give their files, the same on every host: one date
// stamp for a recording and a screenshot, and -2, -3, ... for the next ones of
// a second.
#include "sessions/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace record = platform::record;
namespace sessions = platform::sessions;

// A std::tm counts years from 1900 and months from 0, so 2026 and 12 are stored as 126 and 11. The
// fields not set here stay zero.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Track 0 leaves the events empty, so laps goes unused and the name has to fall back to
// track0_0laps. The class is held in start, apart from any series.
record::Recording ending(int track, int laps, int processor_class) {
  record::Recording r;
  r.start = {"turtles", "test", processor_class, 0, true};
  if (track != 0) r.events = {{10, record::Kind::series, track, laps, {100}}};
  r.calls = 10;
  return r;
}

TEST(Names, OfRecordingsAndScreenshots) {
  struct Case {
    const char* what;
    std::string name, want;
  };
  // Noon has two digits in every field; early has one in each, so a lost leading zero shows:
  // 3:04:05 must come out as 030405.
  const std::tm noon = at(2026, 12, 26, 12, 0, 0);
  const std::tm early = at(2027, 1, 2, 3, 4, 5);
  // The names are worked out as the table is built. The last argument is the file's number within
  // its second: left out it adds nothing, while 2 puts -2 before the extension.
  const Case cases[] = {
      {"a recording", sessions::recording_name(ending(1, 3, 4), noon),
       "2026-12-26-120000_track1_3laps_class4.trec"},
      {"one lap, early in the year and the day", sessions::recording_name(ending(4, 1, 3), early),
       "2027-01-02-030405_track4_1lap_class3.trec"},
      {"no class, no series", sessions::recording_name(ending(0, 0, 0), noon),
       "2026-12-26-120000_track0_0laps_class0.trec"},
      {"the second in a second", sessions::recording_name(ending(1, 3, 4), noon, 2),
       "2026-12-26-120000_track1_3laps_class4-2.trec"},
      {"a screenshot", sessions::screenshot_name("turtles", noon), "turtles-2026-12-26-120000.png"},
      {"setup's, early", sessions::screenshot_name("turtles-setup", early),
       "turtles-setup-2027-01-02-030405.png"},
      {"the third in a second", sessions::screenshot_name("turtles", noon, 3),
       "turtles-2026-12-26-120000-3.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, c.want) << c.what;
}

}  // namespace
