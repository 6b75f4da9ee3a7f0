// Helpers of the assembler tests: compiling listing texts and reading the images they give.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "asm/compile_driver.h"

namespace orvitex::assembler::testing {

struct Instr {
    uint16_t opcode = 0;
    uint64_t operand = 0;
    bool operator==(const Instr&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Instr& instr);

// Compiles a listing text held in memory (lines separated by "\n").
CompileOutcome compileText(std::u16string_view text, int32_t flags = 0);
// Compiles a source file.
CompileOutcome compileFile(const std::filesystem::path& path, int32_t flags = 0);

// The instructions of an image's code; the final return of the main code included.
std::vector<Instr> instructionsOf(const std::vector<uint8_t>& image);
// The instructions without the final "return with no type" that every compile appends.
std::vector<Instr> bodyOf(const std::vector<uint8_t>& image);

uint32_t headerField(const std::vector<uint8_t>& image, std::size_t offset);
std::vector<uint8_t> codeOf(const std::vector<uint8_t>& image);

// The string constants of an image (UTF-8), its global types and its exported functions.
std::vector<std::string> stringsOf(const std::vector<uint8_t>& image);
std::vector<uint16_t> globalTypesOf(const std::vector<uint8_t>& image);
struct ExportInfo {
    std::string name;
    uint32_t codeOffset = 0;
    uint16_t resultType = 0;
    std::vector<uint16_t> argumentTypes;
};
std::vector<ExportInfo> exportsOf(const std::vector<uint8_t>& image);

// A fresh folder for the files of one test, removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path write(const std::string& name, std::string_view bytes) const;
    std::u16string u16(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

std::u16string u16(std::string_view utf8);
std::string readFile(const std::filesystem::path& path);

}  // namespace orvitex::assembler::testing
