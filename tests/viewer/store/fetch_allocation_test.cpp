// A search scans every line of the manual, so fetching a line into the
// caller's buffer must not touch the heap. This test binary counts every
// allocation made while the fetch runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "viewer/fixtures/fixture_store.h"

namespace {
bool counting = false;
int allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace tsc::viewer {
namespace {

TEST(FetchAllocation, FixedBufferFetchAllocatesNothing) {
  tsc::test::FixtureStore f("#fragments on\nA{tab}B {b}bold{/b} {x7F} end~\n");
  char buffer[255];
  counting = true;
  std::size_t length = f.store().fetch_line_text(1, false, buffer);
  length += f.store().fetch_line_text(1, true, buffer);
  counting = false;
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(length, 25u + 27u);

  // The counter does see allocations, so the zero above means something.
  counting = true;
  std::string text = f.store().fetch_line_text(1, true);
  counting = false;
  EXPECT_GT(allocations, 0);
}

}  // namespace
}  // namespace tsc::viewer
