// What ends the program early: no mouse, no graphics screen, and every way in
// which param.dat cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "setup_run.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;
using testing_support::GameDir;

constexpr std::string_view kNoMouse = "\n\nNeni instalovane mys!!\n";
constexpr std::string_view kNoGraphics =
    "\n\nChyba pri instalaci grafiky. zrejme chybi soubor \"egavga.bgi\" \n";
// Two empty lines, the 62 characters of the message, its line end.
static_assert(kNoGraphics.size() == 2 + 62 + 1);

struct StartCase {
  const char* what;
  bool display;
  std::function<void(const GameDir&)> prepare;
  std::string_view console;
  bool graphics_opened;
};

TEST(SetupStartUp, FailuresWriteTheirMessageAndEndWithOne) {
  const StartCase cases[] = {
      {"no display, so no mouse", false, [](const GameDir&) {}, kNoMouse, false},
      {"no mouse and no driver file", false, [](const GameDir& d) { fs::remove(d / "egavga.bgi"); },
       kNoMouse, false},
      {"no driver file", true, [](const GameDir& d) { fs::remove(d / "egavga.bgi"); }, kNoGraphics,
       false},
      {"a damaged driver file", true,
       [](const GameDir& d) { d.write("egavga.bgi", "not a driver"); }, kNoGraphics, false},
      {"a folder named egavga.bgi", true,
       [](const GameDir& d) {
         fs::remove(d / "egavga.bgi");
         fs::create_directory(d / "egavga.bgi");
       },
       kNoGraphics, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetupRun r({.display = c.display});
    c.prepare(r.dir);
    r.dir.write("param.dat", "4");
    // Input that would choose " 386" if a screen were there.
    click_config(r.host);
    click(r.host, 2000, game_tables::kSetupCpu386);
    EXPECT_EQ(r.run(), 1);
    EXPECT_EQ(r.host.console, c.console);
    EXPECT_TRUE(r.host.errors.empty());
    EXPECT_EQ(r.host.graphics_opened(), c.graphics_opened);
    EXPECT_TRUE(r.host.texts.empty());
    EXPECT_EQ(r.param(), "4");
    // On the text screen: two empty rows, the message, the cursor below it.
    const platform::TextCells& t = r.host.final_text;
    const std::string_view message = c.console.substr(2, c.console.size() - 3);
    EXPECT_EQ(t.row(2), message.substr(0, message.find_last_not_of(' ') + 1));
    for (int y = 0; y < platform::TextCells::kRows; ++y) {
      if (y != 2) {
        EXPECT_EQ(t.row(y), "") << "row " << y;
      }
    }
    EXPECT_EQ(t.cursor_x, 0);
    EXPECT_EQ(t.cursor_y, 3);
  }
}

// A choice of " 386" whose writing fails: the exit code is the error number,
// one report names the file, and nothing else is written.
struct WriteCase {
  const char* what;
  std::function<void(const GameDir&)> prepare;
  int code;
  std::function<void(const GameDir&)> check;  // what is left where param.dat was
};

void expect_write_failures(const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetupRun r({.terminal = true});
    c.prepare(r.dir);
    click_config(r.host);
    click(r.host, 2000, game_tables::kSetupCpu386);
    EXPECT_EQ(r.run(), c.code);
    ASSERT_EQ(r.host.errors.size(), 1u);
    EXPECT_NE(r.host.errors[0].find("param.dat"), std::string::npos) << r.host.errors[0];
    EXPECT_EQ(r.host.console, "");  // the closing never ran
    EXPECT_GE(r.end_ms(), 2000);
    c.check(r.dir);
  }
}

TEST(SetupWriteFailures, EndWithTheErrorNumber) {
  expect_write_failures({
      {"a folder named param.dat", [](const GameDir& d) { fs::create_directory(d / "param.dat"); },
       EISDIR,
       [](const GameDir& d) {
         EXPECT_TRUE(fs::is_directory(d / "param.dat"));
         EXPECT_TRUE(fs::is_empty(d / "param.dat"));
       }},
      {"a link to a full disk",
       [](const GameDir& d) { fs::create_symlink("/dev/full", d / "param.dat"); }, ENOSPC,
       [](const GameDir& d) { EXPECT_EQ(fs::read_symlink(d / "param.dat"), "/dev/full"); }},
      {"a link into a missing folder",
       [](const GameDir& d) { fs::create_symlink("missing/param.dat", d / "param.dat"); }, ENOENT,
       [](const GameDir& d) {
         EXPECT_EQ(fs::read_symlink(d / "param.dat"), "missing/param.dat");
         EXPECT_FALSE(fs::exists(d / "missing"));
       }},
  });
}

// Permission bits stop neither reads nor writes of root.
TEST(SetupWriteFailures, ReadOnlyFileOrFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes whatever the permission bits say";
  expect_write_failures({
      {"a read-only param.dat",
       [](const GameDir& d) {
         d.write("param.dat", "5\r\n");
         fs::permissions(d / "param.dat", fs::perms::owner_read);
       },
       EACCES, [](const GameDir& d) { EXPECT_EQ(d.read("param.dat"), "5\r\n"); }},
      {"a read-only folder",
       [](const GameDir& d) {
         fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       EACCES, [](const GameDir& d) { EXPECT_FALSE(d.exists("param.dat")); }},
  });
}

}  // namespace
}  // namespace setup_test
