// RTF documents (the rich text view's LoadRTF and its RTF text): the reader takes any bytes after the
// mark, no paragraph of what it reads holds a line feed or a NUL, and the writer gives it back:
// readRtf(writeRtf(d)) == d, in 7-bit ASCII, and writing that again gives the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rtf/rtf_reader.h"
#include "rtf/rtf_writer.h"

namespace {

[[noreturn]] void fail(const char* what, const korvane::rtf::Document& doc, const std::string& rtf) {
  std::fprintf(stderr, "%s\n--- read\n%s--- written\n%s\n", what, korvane::rtf::dump(doc).c_str(), rtf.c_str());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvane::rtf;
  std::string input(reinterpret_cast<const char*>(data), size);
  // Inputs without the mark are read as the text of a document, so that every input reaches the reader.
  if (!looksLikeRtf(input)) {
    if (readRtf(input)) std::abort();
    input.insert(0, "{\\rtf1 ");
  }
  const auto doc = readRtf(input);
  if (!doc || doc->paragraphs.empty()) std::abort();
  for (const auto& p : doc->paragraphs)
    for (const auto& run : p.runs)
      if (run.text.empty() || run.text.find_first_of(std::string_view("\n\0", 2)) != std::string::npos)
        fail("a run is empty or holds a line feed or a NUL", *doc, "");

  const std::string rtf = writeRtf(*doc);
  for (char c : rtf)
    if (static_cast<unsigned char>(c) >= 0x80) fail("the writer wrote a byte above 0x7F", *doc, rtf);
  const auto again = readRtf(rtf);
  if (!again || !(*again == *doc)) fail("readRtf(writeRtf(d)) differs from d", *doc, rtf);
  if (writeRtf(*again) != rtf) fail("writing the document read back gives other bytes", *doc, rtf);
  return 0;
}
