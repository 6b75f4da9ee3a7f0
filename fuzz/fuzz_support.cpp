// Helpers shared by the fuzz targets.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace korvane::fuzz {
namespace {

// Made once and removed at exit; the text is never destroyed, so the exit handler can still read it.
const std::string &scratchFolder() {
  static const std::string *folder = [] {
    const char *base = std::getenv("TMPDIR");
    auto *path = new std::string(std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/korvane-fuzz-XXXXXX");
    if (mkdtemp(path->data()) == nullptr) std::abort();
    return path;
  }();
  static const bool cleanUp = std::atexit([] { std::filesystem::remove_all(*folder); }) == 0;
  (void)cleanUp;
  return *folder;
}

} // namespace

std::string scratchFile(std::string_view name, std::string_view bytes) {
  const std::string path = scratchFolder() + "/" + std::string(name);
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  if (std::fclose(f) != 0) std::abort();
  return path;
}

std::u16string widen(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (const char c : bytes) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

} // namespace korvane::fuzz
