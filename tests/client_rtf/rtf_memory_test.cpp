// Memory of hostile RTF: 1 MB documents built to multiply what the reader and the writer hold stay
// under 50 MB of heap when read, and under twice that for two documents and the RTF written between
// them. This program counts every operator new.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "rtf/rtf_reader.h"
#include "rtf/rtf_writer.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
// Allocations that would take the live heap past this throw std::bad_alloc, so that a fault stops
// the test before it takes the machine's memory.
std::atomic<std::size_t> g_limit{static_cast<std::size_t>(-1)};

void* allocate(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  std::size_t live = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  if (live > g_limit.load()) {
    g_live.fetch_sub(malloc_usable_size(p));
    std::free(p);
    throw std::bad_alloc();
  }
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace korvane::rtf {
namespace {

constexpr std::size_t kInputBytes = 1 << 20;
constexpr std::size_t kReadBound = 50'000'000;

// Heap bytes that `work` holds at its peak beyond what was live before it; throws std::bad_alloc
// past the bound.
template <typename Work>
std::size_t peakOf(std::size_t bound, Work&& work) {
  const std::size_t before = g_live.load();
  g_peak.store(before);
  g_limit.store(before + bound);
  try {
    work();
  } catch (...) {
    g_limit.store(static_cast<std::size_t>(-1));
    throw;
  }
  g_limit.store(static_cast<std::size_t>(-1));
  return g_peak.load() - before;
}

// `head`, then `unit` repeated to 1 MiB, then `tail`.
std::string filled(const std::string& head, const std::string& unit, const std::string& tail) {
  std::string rtf = head;
  while (rtf.size() + unit.size() + tail.size() <= kInputBytes) rtf += unit;
  return rtf + tail;
}

TEST(RtfMemory, OneMegabyteHostileDocumentsStayUnderFiftyMegabytes) {
  const std::string name(30000, 'n');
  const std::string target = "http://" + std::string(30000, 'l');
  const std::string field = "{\\field{\\*\\fldinst{HYPERLINK \"" + target + "\"}}{\\fldrslt ";
  struct Case {
    const char* name;
    std::string rtf;
  } cases[] = {
      {"long font name, alternating bold runs",
       filled("{\\rtf1{\\fonttbl{\\f0 " + name + ";}}\\f0 ", "\\b a\\b0 a", "}")},
      {"long link, alternating bold runs", filled("{\\rtf1" + field, "\\b a\\b0 a", "}}}")},
      {"long link over many paragraphs", filled("{\\rtf1" + field, "a\\par ", "}}}")},
      {"long link over empty paragraphs", filled("{\\rtf1" + field, "a\\par\\par\\par ", "}}}")},
      {"the densest runs", filled("{\\rtf1 ", "{\\b a}a", "}")},
      {"the densest paragraphs", filled("{\\rtf1 ", "\\par", "}")},
      {"many groups inside a long link", filled("{\\rtf1" + field, "{}", "}}}")},
      {"many field results of one long instruction",
       filled("{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"" + target + "\"}}", "{\\fldrslt a}", "}}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t read = 0;
    std::size_t roundTrip = 0;
    try {
      read = peakOf(kReadBound, [&] { ASSERT_TRUE(readRtf(c.rtf)); });
      roundTrip = peakOf(2 * kReadBound, [&] {
        auto doc = readRtf(c.rtf);
        ASSERT_TRUE(doc);
        auto again = readRtf(writeRtf(*doc));
        ASSERT_TRUE(again);
        EXPECT_TRUE(*again == *doc);
      });
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << (read ? "more than 100 MB to read, write and read" : "more than 50 MB to read");
      continue;
    }
    std::printf("  %-48s read %5.1f MB, read + write + read %5.1f MB\n", c.name, read / 1e6, roundTrip / 1e6);
  }
}

} // namespace
} // namespace korvane::rtf
