// The bests checked again by a new build (sessions/checked_bests.h).
#include "sessions/checked_bests.h"

#include <sstream>
#include <string_view>

namespace platform::sessions {

namespace {

// The file holds at most a line a best; a larger one is not ours.
constexpr std::size_t kLargestFile = 1u << 20;
// The space at the end belongs to the prefix, so that cutting off its length leaves just the
// recording's name.
constexpr std::string_view kReproduces = "reproduces ", kDiffers = "differs ";

struct Found {
  std::vector<std::string> reproduces, differs;
};

// What this build found, if the file is its own.
Found found_by(const Folder& recordings, const std::string& build) {
  std::vector<std::uint8_t> bytes;
  if (recordings.read(kCheckedFile, kLargestFile, bytes) != 0) return {};
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  // The whole first line must match, so a file by any other build counts as nothing found and its
  // verdicts are ignored.
  if (!std::getline(in, line) || line != "build " + build) return {};
  Found f;
  while (std::getline(in, line)) {
    if (line.starts_with(kReproduces)) f.reproduces.push_back(line.substr(kReproduces.size()));
    if (line.starts_with(kDiffers)) f.differs.push_back(line.substr(kDiffers.size()));
  }
  return f;
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

// Joins the kept bests with the verdicts in the file. Names in the file that are no longer among
// the bests have no effect.
std::vector<CheckedBest> checked_bests(const Folder& recordings, const std::string& build) {
  const Found f = found_by(recordings, build);
  std::vector<CheckedBest> out;
  for (Kept& k : bests(recordings)) {
    BestState s = BestState::unchecked;
    // A best made by this build needs no line in the file. For the others a "reproduces" line wins
    // over a "differs" line.
    if (k.build == build || holds(f.reproduces, k.name))
      s = BestState::reproduces;
    else if (holds(f.differs, k.name))
      s = BestState::differs;
    // k is moved from only here, after its build and name have been compared.
    out.push_back({std::move(k), s});
  }
  return out;
}

bool bests_to_check(const Folder& recordings, const std::string& build) {
  for (const CheckedBest& b : checked_bests(recordings, build))
    if (b.state == BestState::unchecked) return true;
  return false;
}

// The file is written anew as a whole, so verdicts this build reached earlier are read first and
// carried over. With one best of this build, one already marked as differing and one unchecked,
// reproduces runs once and two lines are written.
std::string check_bests(Folder& recordings, const std::string& build,
                        const std::function<bool(const std::string& name)>& reproduces) {
  std::string text = "build " + build + "\n";
  for (const CheckedBest& b : checked_bests(recordings, build)) {
    if (b.best.build == build) continue;
    // The replay runs only for unchecked bests; a known verdict is copied.
    const bool same = b.state == BestState::unchecked ? reproduces(b.best.name)
                                                      : b.state == BestState::reproduces;
    text += std::string(same ? kReproduces : kDiffers) + b.best.name + "\n";
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  if (const int error = recordings.write(kCheckedFile, bytes); error != 0)
    return cannot_keep("what the bests' check found", recordings.path(), error);
  return {};
}

std::string state_words(const CheckedBest& b) {
  switch (b.state) {
    case BestState::reproduces:
      return "reproduces on this build";
    case BestState::differs:
      return "does not reproduce on this build (made by " + b.best.build + ")";
    case BestState::unchecked:
      break;
  }
  return "not checked by this build yet (made by " + b.best.build + ")";
}

}  // namespace platform::sessions
