// LoadObjectFromMemory of any bytes, then bounded runs of what loaded (engine_harness.h). Bit 0 of the
// header's version field, which the loader does not read, picks the reference interpreter instead of
// the fast one.
#include <algorithm>

#include "engine_harness.h"
#include "fuzz_support.h"
#include "vm/context.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  korvane::fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane::fuzz;
  constexpr std::size_t kVersionByte = 8;
  if (size > 0x7FFFFFFF) return 0;
  ArenaBalance balance;
  constexpr std::size_t kHeaderSize = 42, kCodeSizeField = 30;
  if (size > kHeaderSize) {
    const std::size_t codeSize = data[kCodeSizeField] | (data[kCodeSizeField + 1] << 8) |
                                 (data[kCodeSizeField + 2] << 16) | (std::size_t(data[kCodeSizeField + 3]) << 24);
    balance.skipWhenStoringThroughPointers(data + kHeaderSize, std::min(codeSize, size - kHeaderSize));
  }
  resetSteps();
  ExecutionContext *c = Orvitex_NewExecutionContext();
  if (c == nullptr) return 0;
  if (size > kVersionByte && (data[kVersionByte] & 1) != 0)
    orvitex::vm::asContext(c)->interpreter = orvitex::vm::Interpreter::Reference;
  if (c->methods->LoadObjectFromMemory(c, data, int32_t(size)) == 0) exerciseContext(c);
  (void)c->methods->Destroy(c);
  return 0;
}
