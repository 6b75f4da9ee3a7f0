// What the statements of DLL import blocks and import files do to a compilation: the entries of declared
// and imported DLL functions in the assembler's label map, Import's definitions and CreateImportFile's
// output. The statement compiler calls these; the file format itself is import_file.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvitex {
class StatementCompiler;
}
namespace orvitex::assembler {
struct LabelEntry;
template <typename T>
class NameTable;
using LabelMap = NameTable<LabelEntry>;
}

namespace orvitex::dll {

using LabelMap = assembler::LabelMap;

// After a declaration's "!declarefunction" line created the entry `name`: it becomes a DLL function of
// that library (the name as the block wrote it), exported name and convention (0 stdcall, 1 cdecl).
// 0, or ErrUndefinedLabel when there is no such entry.
std::int32_t completeDllDeclaration(LabelMap& labels, std::u16string_view name, std::u16string_view dllName,
                                    std::u16string_view exportedName, std::int32_t convention);

// Import: the file's constants become constants of the compilation (not exported again), its functions
// entries of the label map marked imported. Stops at the first failure; earlier definitions stay.
// The results of readImportFile, and ErrConstantRedefined, ErrKeywordAsName, ErrAlreadyDefined (a label or
// a registered run-time function of that name), ErrOutOfMemory.
std::int32_t importDefinitions(std::u16string_view path, StatementCompiler& compiler, LabelMap& labels);

// CreateImportFile at the end of a compilation that succeeded: every constant the script defined and
// every DLL function declared in its own blocks, in name order. 0, ErrCreateFile or ErrOutOfMemory.
std::int32_t writeDefinitions(std::u16string_view path, const StatementCompiler& compiler, const LabelMap& labels);

}  // namespace orvitex::dll
