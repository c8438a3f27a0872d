/*
 * Creates a uniquely named directory under the system's temporary directory, copies in run-time
 * files unless told not to, and deletes the whole tree on destruction. Reads, writes and existence
 * checks resolve their names against that one path, which is set once during construction.
 */
#include "game_dir.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace fs = std::filesystem;

GameDir::GameDir(bool with_runtime_files) {
  // mkdtemp replaces the six X's in place, so the string must be writable and afterwards holds the
  // real name.
  std::string pattern = (fs::temp_directory_path() / "turtles-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (!with_runtime_files) return;
  for (const char* name : {"egavga.bgi", "lcom.chr", "trip.chr"}) {
    const fs::path from = built_game_folder() / name;
    // A file absent from the built folder is skipped without an error.
    if (fs::exists(from)) fs::copy_file(from, path_ / name);
  }
}

GameDir::~GameDir() {
  // Errors go into ec, so that a failed step does not throw out of the destructor.
  std::error_code ec;
  // Give back any permission a test took away, so everything can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Access is restored before the increment descends into the directory. Links are left out
    // because permissions would follow them to their targets.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // The iterator yields only what lies below path_, so the root needs its own turn.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void GameDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write test file " + std::string(name));
}

std::string GameDir::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool GameDir::exists(std::string_view name) const {
  std::error_code ec;
  // The link itself is looked at, so a dangling one still counts as existing.
  return fs::exists(fs::symlink_status(path_ / name, ec));
}

fs::path GameDir::built_game_folder() { return TURTLES_GAME_DIR; }

}  // namespace testing_support
