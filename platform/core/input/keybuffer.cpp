/*
 * Keeps waiting keys in a ring: push writes behind the last key, read takes from head_.
 */
#include "core/input/keybuffer.h"

namespace platform {

bool KeyBuffer::push(std::uint8_t character, std::uint8_t scan) {
  if (count_ == kCapacity) return false;
  keys_[static_cast<std::size_t>((head_ + count_) % kCapacity)] = {character, scan};
  ++count_;
  return true;
}

std::uint8_t KeyBuffer::read() {
  if (pending_scan_ != 0) {
    const std::uint8_t scan = pending_scan_;
    pending_scan_ = 0;
    return scan;
  }
  if (count_ == 0) return 0;
  const Key key = keys_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  // The scan code is held for the next read, so a key {0, 72} gives 0, then 72.
  if (key.character == 0) pending_scan_ = key.scan;
  return key.character;
}

void KeyBuffer::clear() {
  head_ = count_ = 0;
  pending_scan_ = 0;
}

}  // namespace platform
