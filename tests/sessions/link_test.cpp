// The share link (sessions/link.h): base64url without padding, for every
// length of tail, in the URL's own two digits; the page's address with its
// own fragment given way to the recording's.
#include "sessions/link.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::sessions::base64url;
using platform::sessions::link;

TEST(Link, Base64UrlOfEveryTailWithoutPadding) {
  const struct {
    std::string bytes, digits;
  } cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "-_8"},
      {"\xff\xff\xff", "____"},
      {std::string("\0\0\0\0", 4), "AAAAAA"},
  };
  for (const auto& c : cases) EXPECT_EQ(base64url(c.bytes), c.digits) << c.digits;
}

TEST(Link, TheRecordingTakesTheFragmentsPlace) {
  EXPECT_EQ(link("foo", "https://example.org/turtles/"),
            "https://example.org/turtles/#replay=Zm9v");
  EXPECT_EQ(link("foo", "https://example.org/#replay=old"), "https://example.org/#replay=Zm9v");
  EXPECT_EQ(link("fo", "http://127.0.0.1:8000/#"), "http://127.0.0.1:8000/#replay=Zm8");
}

}  // namespace
