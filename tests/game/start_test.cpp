// Start-up and end: the checks in their order with their messages and exit
// codes, and the speed profile chosen by the first line of param.dat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "game_dir.h"
#include "game_test.h"

namespace {

using game_test::Spot;
using platform::HeadlessHost;
using platform::Machine;
using platform::Monitor;
namespace fs = std::filesystem;

constexpr Spot kExit{260, 320};

struct Run {
  int code = -1;
  turtles::Turtles g;
  std::string first_line;  // ST early in the intro, before any number is drawn
  HeadlessHost host;
  explicit Run(HeadlessHost::Options o) : host(std::move(o)) {}
};

// The whole program; a key skips the intro and the menu is left by Exit.
std::unique_ptr<Run> run_program(const testing_support::GameDir& dir, bool mouse = true) {
  HeadlessHost::Options o;
  o.dir = dir.path();
  o.display = mouse;
  auto r = std::make_unique<Run>(o);
  r->host.key(0, ' ', 0x39);
  r->host.at(100, [&r = *r](Machine&) { r.first_line = r.g.ST; });
  auto watch = game_test::watch({game_test::click_menu(r->host, {kExit})});
  r->code = platform::run(r->host, [&g = r->g] { g.main(); }, {.observer = &watch});
  return r;
}

const std::string kMouseMessage = "Neni nainstalovala mys.";
const std::string kGraphicsMessage = "Chyba pri instalaci grafiky. Asi chybi soubor egevga.bgi ";
const std::string kParamMessage = "Chybi soubor \"param.dat\"";

TEST(StartUp, MessagesAreExact) {
  EXPECT_EQ(kGraphicsMessage.size(), 57u);
  EXPECT_EQ(kParamMessage.size(), 24u);
}

struct Failure {
  const char* name;
  bool mouse;
  bool driver;
  std::optional<std::string> param;  // none: no param.dat
  int code;
  const std::string* message;
  std::vector<Monitor> monitors;
};

TEST(StartUp, EachCheckEndsTheProgramInItsOrder) {
  const std::vector<Failure> cases{
      {"no mouse", false, true, "4", 2, &kMouseMessage, {}},
      {"no mouse, nothing else either", false, false, std::nullopt, 2, &kMouseMessage, {}},
      {"no driver file", true, false, "4", 1, &kGraphicsMessage, {}},
      {"no driver file, no param.dat", true, false, std::nullopt, 1, &kGraphicsMessage, {}},
      {"no param.dat",
       true,
       true,
       std::nullopt,
       1,
       &kParamMessage,
       {Monitor::graphics, Monitor::text}},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::GameDir dir(c.driver);
    if (!c.driver) {
      // The fonts alone: only the driver file is missing.
      for (const char* font : {"lcom.chr", "trip.chr"})
        fs::copy_file(testing_support::GameDir::built_game_folder() / font, dir / font);
    }
    if (c.param) dir.write("param.dat", *c.param);
    HeadlessHost::Options o;
    o.dir = dir.path();
    o.display = c.mouse;
    HeadlessHost host(o);
    turtles::Turtles g;
    const int code = platform::run(host, [&] { g.main(); });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(host.console, *c.message);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(host.monitors, c.monitors);
    EXPECT_TRUE(host.texts.empty());
  }
}

// The text screen after the end, as the player sees it: the last words at the
// top of a cleared screen (closing the graphics screen set the text mode
// again), the cursor just after them, light grey on black.
TEST(StartUp, TheTextScreenShowsTheLastWords) {
  struct Case {
    const char* what;
    bool mouse, driver, param;
    std::string text;
    int cursor_x, cursor_y;
  };
  const Case cases[] = {
      {"Exit", true, true, true, turtles::kClosingCredit, 0, 1},
      {"no param.dat", true, true, false, kParamMessage, 24, 0},
      {"no driver file", true, false, true, kGraphicsMessage, 57, 0},
      {"no mouse", false, true, true, kMouseMessage, 23, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::GameDir dir(c.driver);
    if (c.param) dir.write("param.dat", "4");
    const auto r = run_program(dir, c.mouse);
    const platform::TextCells& t = r->host.final_text;
    // The graphics message ends in a blank, which the row does not show.
    EXPECT_EQ(t.row(0), c.text.substr(0, c.text.find_last_not_of(' ') + 1));
    for (int y = 1; y < platform::TextCells::kRows; ++y) EXPECT_EQ(t.row(y), "") << "row " << y;
    EXPECT_EQ(t.cursor_x, c.cursor_x);
    EXPECT_EQ(t.cursor_y, c.cursor_y);
    for (std::uint8_t a : t.attrs) ASSERT_EQ(a, platform::TextCells::kLightGreyOnBlack);
  }
}

// The monitor after Exit: the credit in light grey on black on the top text
// row, the cursor's underline below its first letter, black elsewhere.
TEST(StartUp, AfterExitTheMonitorShowsTheCredit) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  const auto r = run_program(dir);
  ASSERT_EQ(r->code, 0);
  const platform::Frame& f = r->host.final_frame;
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 400);
  const std::string credit = turtles::kClosingCredit;
  constexpr std::uint32_t kGrey = 0xAAAAAA;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const std::uint32_t p = f.pixel(x, y);
      ASSERT_TRUE(p == 0 || p == kGrey) << x << "," << y;
      const bool cursor = x < 8 && (y == 16 + 13 || y == 16 + 14);
      if (cursor) {
        ASSERT_EQ(p, kGrey) << "the cursor at " << x << "," << y;
      } else if (y >= 16) {
        ASSERT_EQ(p, 0u) << x << "," << y;
      }
    }
  }
  // Each letter's cell has grey pixels, each blank's none.
  for (std::size_t i = 0; i < credit.size(); ++i) {
    int grey = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) grey += f.pixel(static_cast<int>(i) * 8 + x, y) == kGrey;
    EXPECT_EQ(grey > 0, credit[i] != ' ') << "cell " << i << " '" << credit[i] << "'";
  }
}

TEST(StartUp, ParamDatThatCannotBeReadEndsWithItsErrorNumber) {
  testing_support::GameDir dir;
  fs::create_directory(dir / "param.dat");
  HeadlessHost::Options o;
  o.dir = dir.path();
  HeadlessHost host(o);
  turtles::Turtles g;
  const int code = platform::run(host, [&] { g.main(); });
  EXPECT_EQ(code, EISDIR);
  EXPECT_EQ(host.console, "");
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_NE(host.errors[0].find("param.dat"), std::string::npos) << host.errors[0];
  // The report ends the program on the text screen, which shows it.
  EXPECT_EQ(host.monitors, (std::vector<Monitor>{Monitor::graphics, Monitor::text}));
  EXPECT_EQ(host.final_text.row(0), host.errors[0]);
}

TEST(StartUp, ParamDatWithoutReadPermission) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  fs::permissions(dir / "param.dat", fs::perms::none);
  HeadlessHost::Options o;
  o.dir = dir.path();
  HeadlessHost host(o);
  turtles::Turtles g;
  EXPECT_EQ(platform::run(host, [&] { g.main(); }), EACCES);
  EXPECT_EQ(host.errors.size(), 1u);
}

struct ProfileCase {
  const char* name;
  std::string bytes;
  std::int16_t mdel, ndel, zv;
};

// The digit 3 in the cases that must not match, so that a wrong match shows.
TEST(StartUp, FirstLineOfParamDatChoosesTheProfile) {
  const std::vector<ProfileCase> cases{
      {"the byte 52", "4", 180, 50, 5},
      {"3", "3", 30, 5, 1},
      {"5", "5", 280, 100, 7},
      {"3 CR LF", "3\r\n", 30, 5, 1},
      {"5 then end-of-file mark", "5\x1a", 280, 100, 7},
      {"3 CR then a second line", "3\r5\r\n", 30, 5, 1},
      {"3 LF: the line feed is part of the line", "3\n", 180, 50, 5},
      {"blank before", " 3", 180, 50, 5},
      {"blank after", "3 ", 180, 50, 5},
      {"two digits", "33", 180, 50, 5},
      {"empty file", "", 180, 50, 5},
      {"empty first line, 3 on the second", "\r\n3", 180, 50, 5},
      {"the mark first",
       "\x1a"
       "3",
       180, 50, 5},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::GameDir dir;
    dir.write("param.dat", c.bytes);
    auto r = run_program(dir);
    EXPECT_EQ(r->code, 0);
    EXPECT_EQ(r->host.console, std::string(turtles::kClosingCredit) + "\n");
    EXPECT_EQ(r->first_line, c.bytes.substr(0, c.bytes.find_first_of("\r\x1a")));
    EXPECT_EQ(r->g.MDEL, c.mdel);
    EXPECT_EQ(r->g.NDEL, c.ndel);
    EXPECT_EQ(r->g.ZV, c.zv);
    EXPECT_EQ(r->g.DEL, c.ndel);
  }
}

TEST(StartUp, EndlessParamDatGivesOneLineOf255Characters) {
  testing_support::GameDir dir;
  fs::create_symlink("/dev/full", dir / "param.dat");
  auto r = run_program(dir);
  EXPECT_EQ(r->code, 0);
  EXPECT_EQ(r->first_line, std::string(255, '\0'));
  EXPECT_EQ(r->g.MDEL, 180);
}

TEST(StartUp, SettingsStartAt3Laps1Track1Player) {
  testing_support::GameDir dir;
  dir.write("param.dat", "4");
  HeadlessHost::Options o;
  o.dir = dir.path();
  HeadlessHost host(o);
  turtles::Turtles g;
  g.TR = 3, g.KOL = 7, g.HRAC = 2;
  host.key(0, ' ', 0x39);
  auto watch = game_test::watch({game_test::click_menu(host, {kExit})});
  EXPECT_EQ(platform::run(host, [&] { g.main(); }, {.observer = &watch}), 0);
  EXPECT_EQ(g.TR, 1);
  EXPECT_EQ(g.KOL, 3);
  EXPECT_EQ(g.HRAC, 1);
  // The menu showed them so, and the end closed the screen before the credit.
  bool laps = false, players = false;
  for (const auto& t : host.texts) {
    laps = laps || (t.x == 340 && t.y == 150 && t.text == "3");
    players = players || (t.x == 350 && t.y == 200 && t.text == "1");
  }
  EXPECT_TRUE(laps && players);
  ASSERT_FALSE(host.monitors.empty());
  EXPECT_EQ(host.monitors.back(), Monitor::text);
}

}  // namespace
