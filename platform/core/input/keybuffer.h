// The keyboard buffer: 15 keys, each a character and a scan code, as the BIOS
// keeps them. A key that finds the buffer full is dropped.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

class KeyBuffer {
 public:
  static constexpr int kCapacity = 15;

  // An ordinary key gives its character (scan code for information only);
  // an extended key has character 0 and is read as 0 and then its scan code.
  bool push(std::uint8_t character, std::uint8_t scan);
  // A character waits: a key, or the scan code of an extended key half read.
  bool pressed() const { return pending_scan_ != 0 || count_ > 0; }
  // The next character; 0 when nothing waits (callers test pressed() first).
  std::uint8_t read();
  void clear();

 private:
  struct Key {
    std::uint8_t character, scan;
  };
  std::array<Key, kCapacity> keys_{};
  int head_ = 0, count_ = 0;
  std::uint8_t pending_scan_ = 0;
};

}  // namespace platform
