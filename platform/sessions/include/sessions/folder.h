// A folder the sessions keep files in, by name: the little the sessions ask of
// a host's files. A call that fails says why as an errno value (0: it did not
// fail), which a line names with std::strerror.
//
// Two kinds: FilesFolder, the system's files (os/file_system.h), which the desktop
// keeps its folders in; and WatchedFolder, a folder whose changes are told as
// they are made, which the page needs: its module's file system is kept in the
// browser's storage only when the page is told to write it through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::sessions {

class Folder {
 public:
  virtual ~Folder() = default;

  // Where it is, for the lines that name it and its files.
  virtual const std::string& path() const = 0;
  // The names of what it holds, in no order; none when it cannot be read.
  virtual std::vector<std::string> names() const = 0;
  // The whole file, if it holds at most limit bytes (else EFBIG).
  virtual int read(const std::string& name, std::size_t limit,
                   std::vector<std::uint8_t>& bytes) const = 0;
  // The file written whole, or not at all: no part of it is ever under its name.
  virtual int write(const std::string& name, std::span<const std::uint8_t> bytes) = 0;
  virtual int remove(const std::string& name) = 0;
  // The folder itself made, with the folders it is in, when it is not there.
  virtual int make() = 0;
  virtual bool exists(const std::string& name) const = 0;

  // path/name.
  std::string path_of(const std::string& name) const { return path() + "/" + name; }
};

// The folder at path among the system's files.
class FilesFolder : public Folder {
 public:
  explicit FilesFolder(std::string path) : path_(std::move(path)) {}

  const std::string& path() const override { return path_; }
  std::vector<std::string> names() const override;
  int read(const std::string& name, std::size_t limit,
           std::vector<std::uint8_t>& bytes) const override;
  int write(const std::string& name, std::span<const std::uint8_t> bytes) override;
  int remove(const std::string& name) override;
  int make() override;
  bool exists(const std::string& name) const override;

 private:
  std::string path_;
};

// Another folder, whose every change (a file written or removed) is told to
// changed() once it is made.
class WatchedFolder : public Folder {
 public:
  explicit WatchedFolder(Folder& folder) : folder_(folder) {}

  const std::string& path() const override { return folder_.path(); }
  std::vector<std::string> names() const override { return folder_.names(); }
  int read(const std::string& name, std::size_t limit,
           std::vector<std::uint8_t>& bytes) const override {
    return folder_.read(name, limit, bytes);
  }
  int write(const std::string& name, std::span<const std::uint8_t> bytes) override;
  int remove(const std::string& name) override;
  int make() override { return folder_.make(); }
  bool exists(const std::string& name) const override { return folder_.exists(name); }

 protected:
  virtual void changed(const std::string& name) = 0;

 private:
  Folder& folder_;
};

}  // namespace platform::sessions
