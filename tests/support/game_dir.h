// A fresh, empty current directory for one test, removed afterwards, with the
// run-time files of the built game folder copied in on request.
#pragma once

#include <filesystem>
#include <string_view>

namespace testing_support {

class GameDir {
 public:
  // with_runtime_files: egavga.bgi, lcom.chr and trip.chr copied in.
  explicit GameDir(bool with_runtime_files = true);
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes a file of these bytes (replacing one that is there).
  void write(std::string_view name, std::string_view bytes) const;
  // The bytes of a file; empty when it does not exist.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

  // The built game folder, where the run-time files come from.
  static std::filesystem::path built_game_folder();

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
