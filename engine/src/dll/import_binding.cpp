// Import and CreateImportFile over a compilation's constants and label map.
#include "dll/import_binding.h"

#include <algorithm>
#include <new>
#include <vector>

#include "asm/script_assembler.h"
#include "compiler/statement_compiler.h"
#include "core/keywords.h"
#include "core/registry.h"
#include "dll/import_file.h"
#include "orvitex.h"

namespace orvitex::dll {
namespace {

// Applies each record that readImportData delivers to the compilation: constants go to the
// statement compiler, and functions become new label-map entries. The first non-zero result stops
// the reading.
class CompilationSink final : public ImportSink {
public:
    CompilationSink(StatementCompiler& compiler, LabelMap& labels) : m_compiler(compiler), m_labels(labels) {}

    std::int32_t defineConstant(const ImportConstant& c) override {
        // Type VtString takes the text field, and every other type takes the 8 value bytes.
        if (c.type == VtString) return m_compiler.defineStringConstant(c.key, c.text, false);
        return m_compiler.defineNumericConstant(c.key, c.type, c.value, false);
    }

    std::int32_t declareFunction(const ImportFunction& f) override {
        // The keyword test runs first, so a keyword name reports ErrKeywordAsName even if it is
        // also taken.
        if (isKeyword(f.name)) return ErrKeywordAsName;
        // Any existing label, including one imported earlier, or any registered run-time function
        // of that name is refused. An import therefore never replaces an entry, and the emplace
        // below always inserts.
        if (findRuntimeFunction(std::u16string_view(f.name)) != nullptr || m_labels.count(f.name) != 0)
            return ErrAlreadyDefined;
        assembler::LabelEntry entry;
        entry.dllName = f.dllName;
        entry.exportedName = f.exportedName;
        entry.callConvention = std::uint32_t(f.convention);
        // Marks the entry as coming from a file. writeDefinitions skips such entries, so an import
        // is not written out again.
        entry.imported = 1;
        entry.codeOffset = -1;
        entry.isFunction = 1;
        entry.resultType = f.resultType;
        entry.argumentCount = std::int32_t(f.argumentTypes.size());
        entry.argumentTypes = f.argumentTypes;
        m_labels.emplace(f.name, std::move(entry));
        return 0;
    }

private:
    StatementCompiler& m_compiler;
    LabelMap& m_labels;
};

template <typename T>
void sortByName(std::vector<T>& items, std::u16string T::*name) {
    // Compares by the chosen member's UTF-16 code units, so the order is by code-unit value.
    std::sort(items.begin(), items.end(), [name](const T& a, const T& b) { return a.*name < b.*name; });
}

}  // namespace

// Only library, exported name and convention change; result and argument types stay as the
// declaration line set them. Setting imported to 0 makes writeDefinitions include the entry.
std::int32_t completeDllDeclaration(LabelMap& labels, std::u16string_view name, std::u16string_view dllName,
                                    std::u16string_view exportedName, std::int32_t convention) {
    auto it = labels.find(std::u16string(name));
    if (it == labels.end()) return ErrUndefinedLabel;
    it->second.dllName = dllName;
    it->second.exportedName = exportedName;
    it->second.callConvention = std::uint32_t(convention);
    it->second.imported = 0;
    return 0;
}

std::int32_t importDefinitions(std::u16string_view path, StatementCompiler& compiler, LabelMap& labels) {
    CompilationSink sink(compiler, labels);
    try {
        // A bad_alloc thrown while reading or while defining becomes ErrOutOfMemory; definitions
        // made before it stay.
        return readImportFile(path, sink);
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
}

std::int32_t writeDefinitions(std::u16string_view path, const StatementCompiler& compiler, const LabelMap& labels) {
    try {
        std::vector<ImportConstant> constants;
        for (const auto& [key, c] : compiler.constants()) {
            // Only constants flagged exported are written. One stored with type VtEmpty carries
            // its text and is written as type VtString with value 0; the others keep their type
            // and 8 value bytes.
            if (!c.exported) continue;
            if (c.type == VtEmpty)
                constants.push_back({key, VtString, 0, c.text});
            else
                constants.push_back({key, c.type, c.value, {}});
        }
        std::vector<ImportFunction> functions;
        for (const auto& [name, entry] : labels) {
            // Skips labels without a library (ordinary labels) and imported entries, so only
            // declarations from the script's own blocks are written.
            if (entry.dllName.empty() || entry.imported != 0) continue;
            functions.push_back({std::u16string(name), entry.dllName, entry.exportedName, std::int32_t(entry.callConvention),
                                 entry.resultType, entry.argumentTypes});
        }
        // Sorting makes the file list both kinds by name, whatever order the maps iterate in.
        sortByName(constants, &ImportConstant::key);
        sortByName(functions, &ImportFunction::name);
        return writeImportFile(path, constants, functions);
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
}

}  // namespace orvitex::dll
