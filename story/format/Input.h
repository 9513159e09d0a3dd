#pragma once
// The story reader's byte source: every read is checked against the end, and a damaged file
// fails with the offset reached. Internal to ss_story.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the record format is little-endian");

namespace storyformat {

// A damaged or unreadable file; message says what and where.
struct ParseError {
  std::string message;
};

// Bytes from memory or from a file descriptor, read in blocks so that a large
// file is never held whole in memory.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : start_(data), cur_(data), end_(data + size), total_(size) {}
  Input(int fd, uint64_t size) : buffer_(kBlock), fd_(fd), total_(size) { start_ = cur_ = end_ = buffer_.data(); }

  uint64_t Offset() const { return base_ + static_cast<uint64_t>(cur_ - start_); }
  uint64_t Remaining() const { return total_ > Offset() ? total_ - Offset() : 0; }
  uint64_t Total() const { return total_; }

  // Throws ParseError naming the offset reached.
  [[noreturn]] void Fail(const std::string& what) const;

  uint8_t U8() {
    if (cur_ == end_ && !Refill()) Truncated();
    return *cur_++;
  }
  int32_t I32() { return Raw<int32_t>(); }
  float F32() { return Raw<float>(); }
  void Bytes(void* dst, size_t n) {
    auto* d = static_cast<uint8_t*>(dst);
    while (n > 0) {
      if (cur_ == end_ && !Refill()) Truncated();
      size_t take = std::min<size_t>(n, static_cast<size_t>(end_ - cur_));
      std::memcpy(d, cur_, take);
      d += take;
      cur_ += take;
      n -= take;
    }
  }
  void Skip(size_t n) {
    while (n > 0) {
      if (cur_ == end_ && !Refill()) Truncated();
      size_t take = std::min<size_t>(n, static_cast<size_t>(end_ - cur_));
      cur_ += take;
      n -= take;
    }
  }
  void Str(std::string& out) {
    uint32_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b = U8();
      if (i == 4 && b > 0x07) Fail("bad string length");
      len |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) Fail("bad string length");
    }
    if (len > Remaining()) Fail("string of " + std::to_string(len) + " bytes runs past the end of the file");
    out.resize(len);
    Bytes(out.data(), len);
  }

 private:
  static constexpr size_t kBlock = 1 << 16;

  template <class T>
  T Raw() {
    T v;
    if (static_cast<size_t>(end_ - cur_) >= sizeof v) {
      std::memcpy(&v, cur_, sizeof v);
      cur_ += sizeof v;
    } else {
      Bytes(&v, sizeof v);
    }
    return v;
  }

  [[noreturn]] void Truncated() const;

  // Next block of the file; false at its end or with no file behind the input.
  bool Refill();

  std::vector<uint8_t> buffer_;
  int fd_ = -1;
  const uint8_t* start_ = nullptr;
  const uint8_t* cur_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t base_ = 0;
  uint64_t total_ = 0;
};

}  // namespace storyformat
