// The largest recording the loader reads (sessions/load.h), which --verify,
// --replay, --clip, --link and the page's module share: a file of 64 MiB is
// read and decoded, one byte more is refused unread.
#include "sessions/load.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

#include "game_dir.h"

namespace {

using platform::sessions::load;
using testing_support::GameDir;

TEST(Load, AFileOf64MiBIsReadAndOneByteMoreIsNot) {
  constexpr std::size_t kLargest = 64u << 20;
  const struct {
    std::size_t size;
    bool read;
  } cases[] = {
      {kLargest - 1, true}, {kLargest, true}, {kLargest + 1, false}, {kLargest * 2, false}};
  GameDir dir(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes");
    const std::string path = (dir / "big.trec").string();
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << "TRTL";
      f.seekp(static_cast<std::streamoff>(c.size - 1));
      f.put('\0');
    }
    const auto loaded = load(path);
    EXPECT_FALSE(loaded.recording);
    if (c.read) {
      EXPECT_EQ(loaded.bytes.size(), c.size);
      EXPECT_NE(loaded.error, "is too large to be a recording");
      EXPECT_FALSE(loaded.error.empty());
    } else {
      EXPECT_TRUE(loaded.bytes.empty());
      EXPECT_EQ(loaded.error, "is too large to be a recording");
    }
  }
}

}  // namespace
