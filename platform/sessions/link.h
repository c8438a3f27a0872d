// The share link of a recording: the page's address with the recording in
// its fragment, compressed as raw DEFLATE (what the browser's
// CompressionStream("deflate-raw") reads back) and written in base64url
// without padding. The form is described in the README ("The link").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::sessions {

inline constexpr const char* kDefaultPage = "http://127.0.0.1:8000/";
inline constexpr const char* kFragment = "#replay=";

// The link to the page at base; none when the compressor fails.
std::optional<std::string> link(std::span<const std::uint8_t> recording, const std::string& base);
// Raw DEFLATE and base64url, each on its own (and the way back, for tests).
std::optional<std::string> deflate_raw(std::span<const std::uint8_t> bytes);
std::string base64url(std::string_view bytes);

}  // namespace platform::sessions
