#include "tests/support/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace test_support {
bool countAllocations = false;
long allocations = 0;
}  // namespace test_support

// Every plain form is replaced together, and out of line, so that whatever frees memory (a
// driver's own C++ code included) frees through the allocator it got it from.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (test_support::countAllocations) ++test_support::allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  return operator new(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (test_support::countAllocations) ++test_support::allocations;
  return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
