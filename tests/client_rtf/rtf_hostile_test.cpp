// Hostile and mutated RTF: the reader never fails, never reads more text than bytes given, and what it
// reads always survives a write and a read.
#include <gtest/gtest.h>

#include <random>

#include "hostile_cases.h"
#include "rtf/rtf_reader.h"
#include "rtf/rtf_writer.h"
#include "rtf_test_util.h"

namespace korvane::rtf {
namespace {

using test::codePoints;

void checkRead(std::string_view input) {
  auto doc = readRtf(input);
  ASSERT_TRUE(doc);
  ASSERT_FALSE(doc->paragraphs.empty());
  // Each character of text must come from at least one input byte, so more code points than bytes
  // would mean characters were invented.
  EXPECT_LE(codePoints(doc->plainText()), input.size());
  for (const auto& p : doc->paragraphs)
    for (const auto& run : p.runs) ASSERT_EQ(run.text.find_first_of(std::string_view("\n\0", 2)), std::string::npos);
  auto again = readRtf(writeRtf(*doc));
  ASSERT_TRUE(again);
  // Compared with == first; the dumps are built only for a mismatch.
  if (!(*again == *doc)) {
    EXPECT_EQ(dump(*again), dump(*doc));  // the dump shows where they differ
  }
}

TEST(RtfHostile, TableOfHostileInputs) {
  for (const auto& c : test::hostileCases()) {
    SCOPED_TRACE(c.name);
    checkRead(c.rtf);
  }
}

TEST(RtfHostile, HostileValuesAreClampedOrDefaulted) {
  auto text = [](const std::string& rtf) { return readRtf(rtf)->plainText(); };
  // Together with the next two lines: text inside 99 groups nested in the document is kept, while
  // text inside 100 is dropped, and the text after the groups close is read again.
  EXPECT_EQ(text("{\\rtf1 a{{{{" + std::string(200, '{') + "hidden" + std::string(204, '}') + "b}"), "ab");
  EXPECT_EQ(text("{\\rtf1 " + std::string(99, '{') + "seen}"), "seen");
  EXPECT_EQ(text("{\\rtf1 " + std::string(100, '{') + "hidden}"), "");
  EXPECT_EQ(text("{\\rtf1\\bin4000000000 abc}"), "");
  // The skip count is clamped: only the ten characters a to j are skipped after the é, not 99999.
  EXPECT_EQ(text("{\\rtf1\\uc99999\\u233 abcdefghijklmnop}"), "\u00E9klmnop");
  // A 5 MiB document that is never closed is still read as one run of its full length.
  EXPECT_EQ(readRtf("{\\rtf1 " + std::string(5 << 20, 'x'))->paragraphs[0].runs[0].text.size(), 5u << 20);
}

// Mutants of the fixture: bytes flipped, RTF syntax inserted, spans dropped or cut.
std::string mutate(const std::string& base, std::mt19937& rng) {
  static const std::string kTokens[] = {"{", "}", "\\", "\\'", "\\u", "\\bin", "\\*", "\\par", "-", "9999999999",
                                        "\\uc", "\\f", "\\cf", "\\fldinst", "\\fldrslt", "\\pntext", ";", "\""};
  std::string s = base;
  // 1 to 8 edits per mutant; the loop also stops once the text is 6 bytes or shorter.
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int e = 0; e < edits && s.size() > 6; ++e) {
    // Positions start at 5, so the first five bytes, the mark, are never touched.
    std::size_t at = 5 + rng() % (s.size() - 5);  // keep the "{\rtf" mark
    switch (rng() % 5) {
    case 0: s[at] = static_cast<char>(rng() % 256); break;
    case 1: s.insert(at, kTokens[rng() % std::size(kTokens)]); break;
    case 2: s.erase(at, 1 + rng() % 16); break;
    case 3: s.resize(at); break;
    // Copies up to 63 bytes from anywhere in the string back into it.
    case 4: s.insert(at, s.substr(rng() % s.size(), rng() % 64)); break;
    }
  }
  return s;
}

TEST(RtfHostile, TenThousandFixedSeedMutantsOfTheFixture) {
  const std::string base = test::fixture("fixture.rtf");
  // The fixed seed makes every run produce the same 10000 mutants, so a failure can be reproduced.
  std::mt19937 rng(1134);
  for (int i = 0; i < 10000; ++i) {
    std::string input = mutate(base, rng);
    SCOPED_TRACE(i);
    checkRead(input);
    // Stops at the first failing mutant and prints it, instead of repeating the failure thousands
    // of times.
    if (HasFailure()) {
      ADD_FAILURE() << "mutant: " << input;
      break;
    }
  }
}

} // namespace
} // namespace korvane::rtf
