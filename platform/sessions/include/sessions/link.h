// The share link of a recording: the page's address with the recording in
// its fragment, compressed as raw DEFLATE (what the browser's
// CompressionStream("deflate-raw") reads back) and written in base64url
// without padding. The form is described in the README ("The link"). The
// compressing is each host's own: the desktop's zlib, the browser's stream.
#pragma once

#include <string>
#include <string_view>

namespace platform::sessions {

inline constexpr const char* kDefaultPage = "http://127.0.0.1:8000/";
inline constexpr const char* kFragment = "#replay=";

// The link to the page at base of a recording compressed as raw DEFLATE.
std::string link(std::string_view deflated, const std::string& base);
std::string base64url(std::string_view bytes);

}  // namespace platform::sessions
