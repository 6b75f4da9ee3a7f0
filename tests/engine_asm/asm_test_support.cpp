// Helpers of the assembler tests: compiling listing texts and reading the images they give.
#include "asm_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "asm/text_codec.h"
#include "vm/image_validator.h"

namespace orvitex::assembler::testing {

// Prints the operand as signed, so a backward branch shows as a negative offset in failure
// messages instead of a huge unsigned number.
std::ostream& operator<<(std::ostream& out, const Instr& instr) {
    return out << "{" << instr.opcode << ", " << int64_t(instr.operand) << "}";
}

// compileSource fills in the outcome; of the options only the flags are set here.
CompileOutcome compileText(std::u16string_view text, int32_t flags) {
    CompileOutcome outcome;
    CompileOptions options;
    options.flags = flags;
    compileSource(memorySource(text), options, outcome);
    return outcome;
}

// When the file cannot be opened, the outcome carries only the open's error code and an empty
// image.
CompileOutcome compileFile(const std::filesystem::path& path, int32_t flags) {
    CompileOutcome outcome;
    SourceRecord source;
    int32_t rc = openSourceFile(u16(path.string()), source);
    if (rc != 0) {
        outcome.errorCode = rc;
        return outcome;
    }
    CompileOptions options;
    options.flags = flags;
    compileSource(std::move(source), options, outcome);
    return outcome;
}

// The version field is read as 16 bits and every other offset as 32 bits, so callers pass a header
// constant and never a width.
uint32_t headerField(const std::vector<uint8_t>& image, std::size_t offset) {
    return offset == vm::kHeaderVersion ? vm::loadU16(image.data() + offset) : vm::loadU32(image.data() + offset);
}

// The code section begins at byte 42 of the image and runs for the size given in the header.
std::vector<uint8_t> codeOf(const std::vector<uint8_t>& image) {
    uint32_t size = headerField(image, vm::kHeaderCodeSize);
    return std::vector<uint8_t>(image.begin() + 42, image.begin() + 42 + size);
}

// An image under 42 bytes, such as the empty image of a refused compile, gives no instructions;
// each instruction takes 10 bytes, so 30 bytes of code give three and a shorter tail is ignored.
std::vector<Instr> instructionsOf(const std::vector<uint8_t>& image) {
    std::vector<Instr> out;
    if (image.size() < 42) return out;
    std::vector<uint8_t> code = codeOf(image);
    for (std::size_t at = 0; at + 10 <= code.size(); at += 10)
        out.push_back({vm::instructionOpcode(code.data() + at), vm::instructionOperand(code.data() + at)});
    return out;
}

// EXPECT and not ASSERT: a missing or different final instruction is reported, the last one is
// still dropped, and the caller's own comparison still runs.
std::vector<Instr> bodyOf(const std::vector<uint8_t>& image) {
    std::vector<Instr> out = instructionsOf(image);
    EXPECT_FALSE(out.empty());
    if (!out.empty()) {
        EXPECT_EQ(out.back(), (Instr{156, 255}));
        out.pop_back();
    }
    return out;
}

// validateImage fills the layout with offsets and counts; the strings lie back to back from
// stringsOffset, each ended by a zero byte that the loop steps over.
std::vector<std::string> stringsOf(const std::vector<uint8_t>& image) {
    vm::ImageLayout layout;
    EXPECT_EQ(vm::validateImage(image.data(), image.size(), layout), vm::ImageCheck::Ok);
    std::vector<std::string> out;
    std::size_t at = layout.stringsOffset;
    for (uint32_t i = 0; i < layout.header.stringCount; ++i) {
        out.emplace_back(reinterpret_cast<const char*>(image.data() + at));
        at += out.back().size() + 1;
    }
    return out;
}

// Each global's type takes two bytes, in slot order.
std::vector<uint16_t> globalTypesOf(const std::vector<uint8_t>& image) {
    vm::ImageLayout layout;
    EXPECT_EQ(vm::validateImage(image.data(), image.size(), layout), vm::ImageCheck::Ok);
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i < layout.header.globalCount; ++i)
        out.push_back(vm::loadU16(image.data() + layout.globalTypesOffset + 2 * i));
    return out;
}

// An export record holds its zero-ended name, then a 4-byte code offset, a 2-byte result type, a
// 4-byte argument count and two bytes per argument type; nextExportOffset gives where the next
// record starts.
std::vector<ExportInfo> exportsOf(const std::vector<uint8_t>& image) {
    vm::ImageLayout layout;
    EXPECT_EQ(vm::validateImage(image.data(), image.size(), layout), vm::ImageCheck::Ok);
    std::vector<ExportInfo> out;
    std::size_t at = layout.exportsOffset;
    for (uint32_t i = 0; i < layout.header.exportCount; ++i, at = vm::nextExportOffset(image.data(), at)) {
        ExportInfo info;
        info.name = vm::exportName(image.data(), at);
        const uint8_t* fixed = image.data() + at + info.name.size() + 1;
        info.codeOffset = vm::loadU32(fixed);
        info.resultType = vm::loadU16(fixed + 4);
        uint32_t count = vm::loadU32(fixed + 6);
        for (uint32_t k = 0; k < count; ++k) info.argumentTypes.push_back(vm::loadU16(fixed + 10 + 2 * k));
        out.push_back(std::move(info));
    }
    return out;
}

// mkdtemp replaces the XXXXXX in place and creates the folder, so pattern then holds its name; a
// failure is recorded without stopping the test.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvitex-asm-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    m_path = pattern;
}

// The error goes into ignored, so a failed removal does not throw from the destructor.
TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

// Missing parent folders are created first, so a name may hold subfolders; the full path of the
// file is returned.
std::filesystem::path TempFolder::write(const std::string& name, std::string_view bytes) const {
    std::filesystem::path file = m_path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

std::u16string TempFolder::u16(const std::string& name) const { return testing::u16((m_path / name).string()); }

std::u16string u16(std::string_view utf8) { return fromUtf8(utf8); }

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orvitex::assembler::testing
