// The page's kind of folder as the tests watch it: each change it tells goes
// to a function of the test's.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "sessions/folder.h"

namespace sessions_test {

class ToldFolder : public platform::sessions::WatchedFolder {
 public:
  ToldFolder(platform::sessions::Folder& folder, std::function<void(const std::string&)> told)
      : WatchedFolder(folder), told_(std::move(told)) {}

 private:
  void changed(const std::string& name) override { told_(name); }
  std::function<void(const std::string&)> told_;
};

}  // namespace sessions_test
