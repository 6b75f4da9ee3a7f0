// CompileString on any text, then bounded runs of what it compiled (engine_harness.h). Whatever compiles
// must also load: its image goes through LoadObjectFromMemory into a second context and runs there.
//
// Input: an optional first byte 0x01-0x07 holds the compile flags (2 exports every function, 4 adds
// debug information; 1, the listing file, is never written); the rest is the source, one UTF-16 unit
// per byte. Sources that name CreateImportFile are skipped: it would write a file wherever they say.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine_harness.h"
#include "fuzz_support.h"
#include "vm/context.h"

namespace {

constexpr std::uint8_t kListingFlag = 1;

bool writesFiles(std::string_view source) {
  std::string lower(source);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower.find("createimportfile") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  korvane::fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane::fuzz;
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  int32_t flags = 0;
  if (!bytes.empty() && bytes[0] >= 1 && bytes[0] <= 7) {
    flags = bytes[0] & ~kListingFlag;
    bytes.remove_prefix(1);
  }
  if (writesFiles(bytes)) return -1;  // not added to the corpus
  const std::u16string source = widen(bytes);
  ArenaBalance balance;
  resetSteps();
  ExecutionContext *c = Orvitex_NewExecutionContext();
  if (c == nullptr) return 0;
  if (c->methods->CompileString(c, source.c_str(), flags) == 0) {
    const orvitex::vm::Context &compiled = *orvitex::vm::asContext(c);
    const std::vector<std::uint8_t> image(compiled.image, compiled.image + compiled.imageSize);
    balance.skipWhenStoringThroughPointers(compiled.codeBase, compiled.codeSize);
    exerciseContext(c);
    ExecutionContext *loaded = Orvitex_NewExecutionContext();
    if (loaded != nullptr) {
      const int32_t rc = loaded->methods->LoadObjectFromMemory(loaded, image.data(), int32_t(image.size()));
      if (rc != 0) {
        std::fprintf(stderr, "compiled image refused by the loader: %d\n", rc);
        std::abort();
      }
      resetSteps();
      exerciseContext(loaded);
      (void)loaded->methods->Destroy(loaded);
    }
  }
  (void)c->methods->Destroy(c);
  return 0;
}
