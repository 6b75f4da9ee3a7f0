// "updatescript.ini": the update description's reader and its decision, with properties the
// decision must keep whatever the text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "net/update_check.h"

namespace {

void require(bool holds, const char *what) {
  if (holds) return;
  std::fprintf(stderr, "update description: %s\n", what);
  std::abort();
}

std::string withoutTabs(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != '\t') out.push_back(c);
  }
  return out;
}

// CR LF and a lone CR both become LF: the same lines.
std::string lineFeedsOnly(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool isAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using korvane::net::kRunningVersion;
  using korvane::net::updateAvailable;
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  const bool decision = updateAvailable(bytes);

  // An update is only ever announced from a text that lists the running version.
  if (decision) require(withoutTabs(bytes).find(kRunningVersion) != std::string::npos, "update without the running version");
  require(updateAvailable(lineFeedsOnly(bytes)) == decision, "line ends changed the decision");
  // ASCII reads the same as ANSI and as UTF-8 behind its byte-order mark.
  if (isAscii(bytes)) require(updateAvailable("\xEF\xBB\xBF" + std::string(bytes)) == decision, "UTF-8 mark changed the decision");
  require(!updateAvailable("\xFF\xFE" + std::string(bytes)), "a UTF-16 description was read");

  // A running version taken from the input's first line. Listed versions are cleaned lines, so
  // one that is empty or holds a tab or a line end is never listed.
  const std::string_view version = bytes.substr(0, bytes.find('\n'));
  const bool listable = !version.empty() && version.find_first_of("\t\r") == std::string_view::npos;
  if (updateAvailable(bytes, version)) require(listable, "an unlistable running version was found");
  return 0;
}
