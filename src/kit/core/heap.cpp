#include "kit/core/heap.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace kit {

void PrepareHeap(std::size_t bytes) {
  constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
  constexpr int kDefaultTopPad = 128 << 10;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  bytes = std::min(bytes, kMaxBytes);
  // Blocks up to the largest threshold come from the heap (so the huge pages
  // serve them), and freed memory at the heap's end stays for what follows.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMaxBytes));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kMaxBytes));
  // A block just larger than the free end of the heap makes it grow, by
  // `bytes` more with that padding.
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* block = std::malloc(mallinfo2().keepcost + 4096);
  auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::free(block);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  if (block == nullptr || before == static_cast<std::uintptr_t>(-1) || after <= before) return;
  std::uintptr_t begin = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (begin >= after) return;
  madvise(reinterpret_cast<void*>(begin), after - begin, MADV_HUGEPAGE);
}

}  // namespace kit
