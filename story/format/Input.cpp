/*
 * Refills the block buffer behind Input's inline reads and reports damage as a ParseError with the
 * byte offset.
 */
#include "story/format/Input.h"

#include <unistd.h>

#include <cerrno>

namespace storyformat {

void Input::Fail(const std::string& what) const {
  throw ParseError{what + " (at byte " + std::to_string(Offset()) + ")"};
}

void Input::Truncated() const { Fail("file ends in the middle of a record"); }

bool Input::Refill() {
  if (fd_ < 0) return false;
  // Offset() adds base_ to the place within the block, so base_ must grow before the pointers are
  // reset.
  base_ += static_cast<uint64_t>(end_ - start_);
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      start_ = cur_ = end_ = buffer_.data();
      return false;
    }
    start_ = cur_ = buffer_.data();
    end_ = start_ + n;
    return true;
  }
}

}  // namespace storyformat
