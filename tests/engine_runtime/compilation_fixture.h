// One compilation's assembler and statement compiler, and a temporary folder, for the import tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "asm/compile_state.h"
#include "asm/script_assembler.h"
#include "compiler/assembler_sink.h"
#include "compiler/statement_compiler.h"
#include "core/engine_string.h"
#include "dll/import_binding.h"

namespace orvitex::test {

// The members are built in declaration order: the state first, then the assembler bound to it, the
// sink bound to the assembler and the compiler bound to the sink. Reordering them would bind a
// member to one not yet constructed.
struct Compilation {
    Compilation() {
        // One source record is added before any line is assembled.
        state.includeList.push_back(std::make_unique<assembler::SourceRecord>());
        (void)state.code.seek(assembler::kHeaderSize);
    }
    assembler::CompileState state;
    assembler::ScriptAssembler assembler{state};
    AssemblerSink sink{assembler};
    StatementCompiler compiler{sink};
    // This exposes the assembler's label map, which the import functions read and fill.
    dll::LabelMap& labels() { return assembler.labels(); }
};

// A uniquely named directory is made under the system temp folder, and its whole tree is removed
// on destruction. Copying is deleted because two owners would remove the same tree.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvitex-runtime-XXXXXX").string();
        // mkdtemp replaces the six X characters in place and creates the directory.
        m_path = mkdtemp(pattern.data());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    // Only a UTF-16 path inside the folder is built; no file is created.
    std::u16string file(std::string_view name) const { return utf8ToUtf16((m_path / name).string()); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace orvitex::test
