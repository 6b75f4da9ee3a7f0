// What the engine's fuzz targets share.
#include "engine_harness.h"

#include <cstdlib>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/arena.h"
#include "vm/context.h"

namespace korvane::fuzz {
namespace {

// At most this many exported functions and shared variables are tried per input.
constexpr int kMaxCalls = 4;
// Only names that pass isIdentifier count toward this limit.
constexpr int kMaxShared = 6;

// Stops a run at its third traced line.
int g_tracedLines = 0;
// g_tracedLines is set to zero before each traced run; a result of 1 on the third call stops the
// run, and evaluateShared then looks for Execute returning 1.
int32_t stopAtThirdLine(ExecutionContext *, int32_t, int32_t, int32_t, const void *) {
  return ++g_tracedLines == 3 ? 1 : 0;
}

void release(ValueRecord &r) { (void)Orvitex_VarClear(&r, 0); }

// Only plain identifiers become listing lines: a name must not smuggle in other statements.
bool isIdentifier(std::string_view name) {
  // A leading digit is refused because the name must read as a variable and not as a number.
  if (name.empty() || name.size() > 64 || (name[0] >= '0' && name[0] <= '9')) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

void callExports(ExecutionContext *c) {
  const ExecutionContextMethods &m = *c->methods;
  // The first call, with a null buffer, only returns the length; the buffer gets one extra byte
  // for the terminator.
  const int32_t length = m.GetListOfFunctions(c, nullptr);
  if (length <= 0) return;
  std::string list(std::size_t(length) + 1, '\0');
  (void)m.GetListOfFunctions(c, list.data());
  int calls = 0;
  // A name counts only when a tab follows it, and names that are skipped still use up one of the
  // kMaxCalls tries.
  for (std::size_t start = 0, tab; calls < kMaxCalls && (tab = list.find('\t', start)) != std::string::npos;
       start = tab + 1, ++calls) {
    std::u16string name;
    for (std::size_t i = start; i < tab; ++i) name.push_back(static_cast<unsigned char>(list[i]));
    int32_t address = 0, resultType = 0, count = 0;
    const PackedTypeCode *types = nullptr;
    // The bounds on count keep the argument vector small before it is allocated.
    if (m.GetFunctionInfo(c, name.c_str(), &address, &resultType, &count, &types) != 0 || count < 0 || count > 64)
      continue;
    std::vector<ValueRecord> arguments(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      // String parameters get "a"; every other parameter gets its position plus one, so the
      // arguments read 1, 2, 3 and so on.
      if ((types[i].code & 0xFF) == VtString) (void)Orvitex_VarSetString(&arguments[std::size_t(i)], u"a", 0);
      else (void)Orvitex_VarSetInteger(&arguments[std::size_t(i)], i + 1, 0);
    }
    ValueRecord result{};
    (void)m.ClearStatus(c);
    (void)m.CallFunction(c, name.c_str(), arguments.data(), count, &result);
    release(result);
    for (ValueRecord &a : arguments) release(a);
  }
}

void evaluateShared(ExecutionContext *c) {
  const ExecutionContextMethods &m = *c->methods;
  if (m.HasDebugInfo(c) == 0 || m.SetTraceCallback(c, stopAtThirdLine) != 0) return;
  g_tracedLines = 0;
  (void)m.ClearStatus(c);
  const int32_t stopped = m.Execute(c, 0, nullptr, 0, nullptr);
  (void)m.SetTraceCallback(c, nullptr);
  // Only a run that the callback stopped leaves a paused frame in which the shared variables can
  // be read and changed.
  if (stopped != 1) return;
  int shared = 0;
  for (int32_t i = 0; i < m.GetNumberOfDebugRecords(c) && shared < kMaxShared; ++i) {
    const auto *record = static_cast<const std::uint8_t *>(m.GetDebugRecord(c, i));
    // Only records whose first byte is 3 or 4 are used, and the name is read from byte 7 up to its
    // null terminator.
    if (record == nullptr || (record[0] != 3 && record[0] != 4)) continue;
    const std::string_view name(reinterpret_cast<const char *>(record + 7));
    // The name is joined into statement text, so anything else is skipped.
    if (!isIdentifier(name)) continue;
    ++shared;
    std::u16string wide(name.begin(), name.end());
    (void)m.Evaluate(c, (u"!pushvar " + wide + u"\r!popvar " + wide).c_str(), 1);
    (void)m.Evaluate(c, (u"!incvar " + wide + u" 1").c_str(), 1);
  }
  (void)m.ClearStatus(c);
  (void)m.Execute(c, 1, nullptr, 0, nullptr);  // resume
}

// Host functions as the script tests know them: "Print" takes one string, "Note" any number of values.
int32_t print(ExecutionContext *, int32_t, int32_t count, ValueRecord *arguments, ValueRecord *) {
  // Returns 0 only for exactly one string argument, as its descriptor declares.
  return count == 1 && arguments[0].type == VtString ? 0 : ErrInvalidValueType;
}
int32_t note(ExecutionContext *, int32_t, int32_t, ValueRecord *, ValueRecord *) { return 0; }
ORVITEX_DESCRIPTOR_TYPE(HostDescriptor, 1);
const HostDescriptor kPrint = {0x1001u, print, VtEmpty, 1, {VtString}};
// A count of -1 lets Note take any number of arguments.
const HostDescriptor kNote = {0x1002u, note, VtEmpty, -1, {0}};

} // namespace

void startEngine() {
  // A function-local static runs the lambda once per process, so each target can call startEngine
  // from its initializer.
  static const bool started = [] {
    if (Orvitex_AddStandardRuntime(1) != 0) std::abort();
    (void)Orvitex_AddRunTimeFunction(u"Print", reinterpret_cast<const RuntimeFunctionDescriptor *>(&kPrint));
    (void)Orvitex_AddRunTimeFunction(u"Note", reinterpret_cast<const RuntimeFunctionDescriptor *>(&kNote));
    (void)Orvitex_AddStringGlobalConstant(u"#Host", u"127.0.0.1");
    (void)Orvitex_AddStringGlobalConstant(u"#HostDescription", u"fuzz");
    (void)Orvitex_AddIntegerGlobalConstant(u"#Port", 2302);
    (void)Orvitex_AddIntegerGlobalConstant(u"#Connected", 1);
    return true;
  }();
  (void)started;
}

// Takes the live block count before the input runs, so the destructor can compare against it.
ArenaBalance::ArenaBalance() : m_blocks(orvitex::arenaLiveBlocks()) {}

void ArenaBalance::skipWhenStoringThroughPointers(const std::uint8_t *code, std::size_t size) {
  // !popidxbyte to !popidxvar and the two !pop[var] forms.
  constexpr std::uint16_t kFirstIdxStore = 54, kLastIdxStore = 63, kPopGlobalRef = 65, kPopLocalRef = 67;
  // Every byte offset is read as a little-endian u16, not only instruction starts, so a matching
  // pair anywhere (0x36 0x00 reads as 54) turns the check off.
  for (std::size_t i = 0; i + 1 < size; ++i) {
    const std::uint16_t opcode = static_cast<std::uint16_t>(code[i] | (code[i + 1] << 8));
    if ((opcode >= kFirstIdxStore && opcode <= kLastIdxStore) || opcode == kPopGlobalRef || opcode == kPopLocalRef)
      m_check = false;
  }
}

ArenaBalance::~ArenaBalance() {
  const std::int64_t now = orvitex::arenaLiveBlocks();
  if (m_check && now != m_blocks) {
    std::fprintf(stderr, "engine arena: %lld blocks before the input, %lld after\n", static_cast<long long>(m_blocks),
                 static_cast<long long>(now));
    std::abort();
  }
}

// runReference takes one step from this budget per instruction when ORVITEX_STEP_BUDGET is
// defined, and stops with kStepBudgetSpent when it runs out.
void resetSteps() { orvitex::vm::stepBudget = kStepsPerInput; }

// Runs the top-level code, the exports, Main with "fuzz", and then the shared-variable pass;
// result is reused and cleared after each use.
void exerciseContext(ExecutionContext *c) {
  const ExecutionContextMethods &m = *c->methods;
  ValueRecord result{};
  (void)m.Execute(c, 0, nullptr, 0, &result);
  release(result);
  callExports(c);
  ValueRecord argument{};
  (void)Orvitex_VarSetString(&argument, u"fuzz", 0);
  (void)m.ClearStatus(c);
  (void)m.CallFunction(c, u"Main", &argument, 1, &result);
  release(result);
  release(argument);
  evaluateShared(c);
}

} // namespace korvane::fuzz
