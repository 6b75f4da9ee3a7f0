// Import files: the reader over any bytes, a written copy of what it read (which must read back the
// same), and a compilation that imports the file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dll/import_file.h"
#include "engine_harness.h"
#include "fuzz_support.h"

namespace {

using namespace orvitex::dll;

// Keeps every constant and function the reader reports, in the order reported, and returns 0 for
// each.
struct Records final : ImportSink {
  std::vector<ImportConstant> constants;
  std::vector<ImportFunction> functions;
  std::int32_t defineConstant(const ImportConstant &c) override {
    constants.push_back(c);
    return 0;
  }
  std::int32_t declareFunction(const ImportFunction &f) override {
    functions.push_back(f);
    return 0;
  }
};

// Compares element by element in order; the four-iterator std::equal also gives false when the
// counts differ.
bool same(const Records &x, const Records &y) {
  const auto constant = [](const ImportConstant &a, const ImportConstant &b) {
    return a.key == b.key && a.type == b.type && a.value == b.value && a.text == b.text;
  };
  const auto function = [](const ImportFunction &a, const ImportFunction &b) {
    return a.name == b.name && a.dllName == b.dllName && a.exportedName == b.exportedName &&
           a.convention == b.convention && a.resultType == b.resultType && a.argumentTypes == b.argumentTypes;
  };
  return std::equal(x.constants.begin(), x.constants.end(), y.constants.begin(), y.constants.end(), constant) &&
         std::equal(x.functions.begin(), x.functions.end(), y.functions.begin(), y.functions.end(), function);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  korvane::fuzz::startEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace korvane::fuzz;
  // Declared first so that its check runs last, after the context below has been destroyed.
  ArenaBalance balance;
  Records read;
  // Only bytes the reader accepts are written; encoding them must succeed, and the written bytes
  // must read back to the same records.
  if (readImportData({data, size}, read) == 0) {
    std::vector<std::uint8_t> written;
    if (encodeImportFile(read.constants, read.functions, written) != 0) std::abort();
    Records again;
    if (readImportData(written, again) != 0 || !same(again, read)) {
      std::fprintf(stderr, "an import file read back differently after it was written\n");
      std::abort();
    }
  }
  // The raw input, accepted by the reader or not, is also compiled through an Import statement
  // that names its file.
  const std::string path = scratchFile("fuzz.ovi", {reinterpret_cast<const char *>(data), size});
  // widen turns each byte of the path into one UTF-16 unit for the UTF-16 source text.
  const std::u16string source = u"Import \"" + widen(path) + u"\"\r";
  ExecutionContext *c = Orvitex_NewExecutionContext();
  if (c == nullptr) return 0;
  (void)c->methods->CompileString(c, source.c_str(), 0);
  (void)c->methods->Destroy(c);
  return 0;
}
