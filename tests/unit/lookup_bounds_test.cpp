// How much the start-page lookup holds and how far it reads. A binary of its
// own, because it counts every allocation made through operator new.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <new>

#include "endless_pipe.h"
#include "study_data/study_data.h"
#include "test_support.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

}  // namespace

void* operator new(std::size_t size) {
  // A header keeps each block's size, so that delete can count it back.
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) throw std::bad_alloc();
  *block = size;
  const std::size_t live = g_live += size;
  std::size_t peak = g_peak;
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}

void operator delete(void* memory) noexcept {
  if (!memory) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(memory) - sizeof(std::max_align_t));
  g_live -= *block;
  std::free(block);
}

void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

namespace {

using study_data::FindStartPage;
using study_data::StartPageLookup;
using test_support::TempFolder;

TEST(LookupBounds, HoldsAFixedAmountWhateverTheFileSize) {
  TempFolder folder;
  const auto path = folder.Path() / "huge.txt";
  {
    std::ofstream file(path, std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 64; ++i) file << "item," << block << "\r\n";
    file << "start page,intro.htm\r\n";
  }
  const std::size_t before = g_live;
  g_peak = before;
  const StartPageLookup found = FindStartPage(path.string());
  EXPECT_EQ(found.value, "intro.htm");
  EXPECT_LT(g_peak - before, std::size_t{1} << 20) << "the lookup held more than 1 MiB for a 64 MiB file";
}

// A pipe that never ends, put where a settings file is read: a lookup that
// read from it would wait for as long as it stays open, so it is refused at
// once, even with the key in what it gives.
TEST(LookupBounds, RefusesAPipeRatherThanWaitOnIt) {
  test_support::EndlessPipe pipe("title,Demo\r\nstart page,intro.htm\r\n" + std::string(1 << 20, 'x'));
  auto lookup = std::async(std::launch::async, [&] { return FindStartPage(pipe.Path()); });
  const bool returned = lookup.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the lookup waited on the pipe";
  pipe.End();  // even a lookup that waited returns now
  EXPECT_EQ(lookup.get().finding, StartPageLookup::NotOpened);
}

}  // namespace
