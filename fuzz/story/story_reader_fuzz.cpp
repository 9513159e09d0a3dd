// Story/side file reader under hostile input: no crash, memory bounded by a small
// multiple of the input, and whatever it accepts survives a write/read round trip.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "story/EasySerializer.h"

namespace {
// Blocks allocated before the hooks went in are subtracted when freed, so the absolute value means
// little. Only differences from a base reading count.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void OnMalloc(const volatile void*, size_t size) {
  const int64_t now = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
  // has recorded a higher one.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}
void OnFree(const volatile void* p) {
  g_live.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))));
}
const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t base = g_live.load();
  // The peak restarts at the current level, so used covers this one Deserialize call and nothing
  // left over from earlier inputs.
  g_peak.store(base);
  std::string error;
  auto tree = EasySerializer::Deserialize(data, size, &error);
  const int64_t used = g_peak.load() - base;
  // A 1,000-byte input may use 16,000 + 262,144 = 278,144 bytes; the fixed part keeps tiny inputs
  // from failing on constant overhead.
  if (used > static_cast<int64_t>(16 * size + (256 << 10))) {
    std::fprintf(stderr, "reader used %lld bytes for %zu bytes of input\n", static_cast<long long>(used), size);
    std::abort();
  }
  if (!tree) return 0;
  const std::string once = EasySerializer::Serialize(*tree);
  auto again = EasySerializer::Deserialize(once.data(), once.size(), &error);
  if (!again) {
    std::fprintf(stderr, "own output unreadable: %s\n", error.c_str());
    std::abort();
  }
  // Comparing the two written forms avoids needing an equality test for trees.
  if (EasySerializer::Serialize(*again) != once) {
    std::fprintf(stderr, "write/read/write differs\n");
    std::abort();
  }
  return 0;
}
