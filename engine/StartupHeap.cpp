#include "engine/StartupHeap.h"

#include <cstddef>  // and with it the C library's own macros

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#endif

namespace ovl {

void PrepareStartupHeap() {
#if defined(__GLIBC__)
  constexpr std::size_t STEP = std::size_t{4} << 20;
  constexpr std::size_t LARGEST_FROM_HEAP = std::size_t{2} << 20;
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
  // Each growth of the heap takes STEP more than it needs, and freeing gives back only what
  // lies beyond twice that at its top.
  if (mallopt(M_TOP_PAD, static_cast<int>(STEP)) == 0) return;
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * STEP));
  // Text pictures, font files and scratch surfaces are a few hundred KiB each: from the heap they
  // reuse memory already there instead of a fresh mapping, and its unmapping, every time.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGEST_FROM_HEAP));
#if defined(MADV_HUGEPAGE)
  // One allocation that does not fit what is left grows the heap now, so that the new part can
  // be marked for huge pages before anything lies in it.
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* probe = std::malloc(LARGEST_FROM_HEAP - 4096);
  // Touched, so that the compiler cannot leave the allocation out.
  if (probe != nullptr) *static_cast<volatile char*>(probe) = 0;
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::free(probe);
  if (before == static_cast<std::uintptr_t>(-1) || after == static_cast<std::uintptr_t>(-1) || after <= before) return;
  const std::uintptr_t from = (before + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t to = after & ~(HUGE_PAGE - 1);
  // The heap's further growth extends the same mapping and keeps the hint.
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
#endif
}

}  // namespace ovl
