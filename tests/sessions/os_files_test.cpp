// The system's files under the sessions and every writer (os/file_system.h),
// through real files of a fresh folder: a whole-file write leaves the old file
// or the whole new one and never a temporary one, whatever fails; reads keep
// to their limit; folders are made, listed and removed; each failure says why.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "full_disk.h"
#include "game_dir.h"
#include "os/file_system.h"

namespace {

namespace fs = std::filesystem;
namespace os = platform::os;
using testing_support::GameDir;

// Only the characters are copied, with no terminating zero: "new" gives three bytes.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Every file under the folder, by its path from it, with what it holds
// (a folder: "/").
std::map<std::string, std::string> tree(const GameDir& dir) {
  // The map sorts by path, so the order in which the system lists entries cannot change a
  // comparison. Hidden names are walked too, so a temporary file left behind would appear as an
  // extra entry.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(e.path(), dir.path()).string();
    files[name] = e.is_directory() ? "/" : dir.read(name);
  }
  return files;
}

using testing_support::on_a_full_disk;

// Each case names the errno value its call must return, 0 for success, and the whole tree that
// must remain. Comparing the whole tree catches leftovers as well as wrong contents.
TEST(Files, EachCallDoesItsWholeJobOrSaysWhyAndLeavesNoPart) {
  struct Case {
    const char* what;
    std::function<void(const GameDir&)> before;
    std::function<int(const GameDir&)> call;
    int error;
    std::map<std::string, std::string> after;
  };
  // The cases capture this helper and long_text by reference, which holds because they are run
  // before the function returns.
  const auto at = [](const GameDir& d, const char* name) { return (d / name).string(); };
  // The text must be longer than the 16 bytes on_a_full_disk allows; a shorter one would be
  // written whole and the case would see no failure.
  const std::string long_text(100, 'x');
  const Case cases[] = {
      {"a new file written whole",
       {},
       [&](const GameDir& d) { return os::write_file(at(d, "f"), bytes("new")); },
       0,
       {{"f", "new"}}},
      {"a file written over",
       [](const GameDir& d) { d.write("f", "old, and longer"); },
       [&](const GameDir& d) { return os::write_file(at(d, "f"), bytes("new")); },
       0,
       {{"f", "new"}}},
      {"an empty file",
       {},
       [&](const GameDir& d) { return os::write_file(at(d, "f"), {}); },
       0,
       {{"f", ""}}},
      {"a full disk keeps the old file",
       [](const GameDir& d) { d.write("f", "old"); },
       [&](const GameDir& d) {
         // Only the write under test runs under the limit: the old file is made before it and the
         // tree read after it is lifted. With SIGXFSZ ignored, the write fails with EFBIG instead
         // of the signal ending the test program.
         return on_a_full_disk([&] { return os::write_file(at(d, "f"), bytes(long_text)); });
       },
       EFBIG,
       {{"f", "old"}}},
      {"a full disk leaves no new file",
       {},
       [&](const GameDir& d) {
         // With no old file to keep, the tree must end up empty: neither a partial f nor a
         // temporary file.
         return on_a_full_disk([&] { return os::write_file(at(d, "f"), bytes(long_text)); });
       },
       EFBIG,
       {}},
      {"written into a missing folder",
       {},
       [&](const GameDir& d) { return os::write_file(at(d, "none/f"), bytes("new")); },
       ENOENT,
       {}},
      {"written over a folder",
       [](const GameDir& d) { fs::create_directory(d / "f"); },
       [&](const GameDir& d) { return os::write_file(at(d, "f"), bytes("new")); },
       EISDIR,
       {{"f", "/"}}},
      {"folders made in folders",
       {},
       [&](const GameDir& d) { return os::make_folders(at(d, "a/b/c")); },
       0,
       {{"a", "/"}, {"a/b", "/"}, {"a/b/c", "/"}}},
      {"a folder already there",
       [](const GameDir& d) { fs::create_directory(d / "a"); },
       [&](const GameDir& d) { return os::make_folders(at(d, "a")); },
       0,
       {{"a", "/"}}},
      {"a folder where a file is",
       [](const GameDir& d) { d.write("a", "file"); },
       [&](const GameDir& d) { return os::make_folders(at(d, "a/b")); },
       ENOTDIR,
       {{"a", "file"}}},
      {"a file removed",
       [](const GameDir& d) { d.write("f", "x"); },
       [&](const GameDir& d) { return os::remove(at(d, "f")); },
       0,
       {}},
      {"an empty folder removed",
       [](const GameDir& d) { fs::create_directory(d / "a"); },
       [&](const GameDir& d) { return os::remove(at(d, "a")); },
       0,
       {}},
      {"a folder that is not empty stays",
       [](const GameDir& d) {
         // The file inside is what makes removal fail with ENOTEMPTY. Both entries must survive,
         // so os::remove may not empty a folder by itself.
         fs::create_directory(d / "a");
         d.write("a/f", "x");
       },
       [&](const GameDir& d) { return os::remove(at(d, "a")); },
       ENOTEMPTY,
       {{"a", "/"}, {"a/f", "x"}}},
      {"nothing to remove",
       {},
       [&](const GameDir& d) { return os::remove(at(d, "f")); },
       ENOENT,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir(false);
    // Cases that start from an empty folder give {} here, and calling an empty std::function would
    // throw.
    if (c.before) c.before(dir);
    EXPECT_EQ(c.call(dir), c.error);
    EXPECT_EQ(tree(dir), c.after);
  }
}

// The limit is inclusive: five bytes are read with a limit of 5. With a limit of 4 the result is
// EFBIG and nothing at all, not the first four bytes.
TEST(Files, AWholeFileIsReadUpToItsLimit) {
  GameDir dir(false);
  dir.write("f", "12345");
  fs::create_directory(dir / "a");
  struct Case {
    const char* what;
    const char* name;
    std::size_t limit;
    int error;
    std::string got;
  };
  const Case cases[] = {
      {"as large as the limit", "f", 5, 0, "12345"},
      {"larger", "f", 4, EFBIG, ""},
      {"a folder", "a", 100, EISDIR, ""},
      {"missing", "none", 100, ENOENT, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer starts out filled, so the cases also show that a read replaces what was there and
    // that a failed one leaves it empty.
    std::vector<std::uint8_t> got = bytes("what was there");
    EXPECT_EQ(os::read_file((dir / c.name).string(), c.limit, got), c.error);
    EXPECT_EQ(std::string(got.begin(), got.end()), c.got);
  }
}

TEST(Files, AFolderListsItsNamesAndAFreshTemporaryOneIsMadeEachTime) {
  GameDir dir(false);
  dir.write("f", "");
  dir.write(".hidden", "");
  fs::create_directory(dir / "a");
  std::vector<std::string> names;
  EXPECT_EQ(os::list_folder(dir.path().string(), names), 0);
  // A folder is listed in no set order, so the names are sorted before comparing; the dot puts
  // .hidden ahead of the letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "f"}));
  // The vector still holds the three names from the first listing, so finding it empty afterwards
  // shows that a failed listing clears it.
  EXPECT_EQ(os::list_folder((dir / "f").string(), names), ENOTDIR);
  EXPECT_TRUE(names.empty());

  const char* was = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer getenv returned. After that, the
  // pointer only tells whether the variable was set at all.
  const std::string kept = was != nullptr ? was : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  std::string first, second;
  EXPECT_EQ(os::make_temporary_folder("turtles-test-", first), 0);
  EXPECT_EQ(os::make_temporary_folder("turtles-test-", second), 0);
  // A variable that was unset is unset again, not left as an empty string, so later tests in the
  // same process see the environment as it was.
  if (was != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    EXPECT_EQ(fs::path(made).parent_path(), dir.path());
    EXPECT_TRUE(fs::path(made).filename().string().starts_with("turtles-test-")) << made;
    EXPECT_TRUE(fs::is_directory(made)) << made;
  }
}

// A folder named by the environment counts only when it is a whole path: a
// relative one would change with the program's current folder.
TEST(Files, ARelativeTmpdirOrHomeIsPassedOver) {
  // Holds a variable's value on construction and puts it back on destruction, even when an ASSERT
  // leaves the test early. The optional keeps an unset variable apart from an empty one.
  struct Saved {
    const char* name;
    std::optional<std::string> value;
    explicit Saved(const char* n) : name(n) {
      if (const char* v = std::getenv(n)) value = v;
    }
    ~Saved() { value ? setenv(name, value->c_str(), 1) : unsetenv(name); }
  } tmpdir("TMPDIR"), home("HOME");
  setenv("HOME", "relative", 1);
  // With HOME relative, the home folder has to come from elsewhere. Which one it is depends on the
  // machine, so only its leading slash is checked.
  const std::string passwd_home = os::home_folder();
  EXPECT_TRUE(passwd_home.starts_with("/")) << passwd_home;
  setenv("HOME", "/h", 1);
  EXPECT_EQ(os::home_folder(), "/h");

  setenv("TMPDIR", "relative", 1);
  std::string made;
  // ASSERT stops the test here on failure, since the path checked and removed below would then
  // mean nothing.
  ASSERT_EQ(os::make_temporary_folder("turtles-test-", made), 0);
  EXPECT_EQ(fs::path(made).parent_path(), "/tmp");
  // This folder lies in /tmp, outside any GameDir, so the test removes it itself; it is empty,
  // which is all fs::remove needs.
  fs::remove(made);
}

}  // namespace
