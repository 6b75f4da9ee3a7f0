// Helpers of the statement tests.
#include "statements_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "core/engine_string.h"
#include "core/value.h"

namespace orvitex::statements::testing {

std::u16string u16(std::string_view text) { return utf8ToUtf16(text); }
std::string utf8(std::u16string_view text) { return utf16ToUtf8(text); }

// A function-local static, shared by every test and every context; callers clear it before a run
// whose output they compare.
std::string& printed() {
    static std::string output;
    return output;
}

namespace {

// Accepts exactly one string argument and returns ErrInvalidValueType otherwise. The UTF-16 text
// is converted to UTF-8 and appended with a line end.
int32_t printHandler(ExecutionContext*, int32_t, int32_t count, ValueRecord* arguments, ValueRecord*) {
    if (count != 1 || recordType(&arguments[0]) != VtString) return ErrInvalidValueType;
    printed() += utf8(sysStringView(recordString(&arguments[0])));
    printed() += '\n';
    return 0;
}

ORVITEX_DESCRIPTOR_TYPE(PrintDescriptor, 1);
// Id 0x1001, no result value, a fixed count of one, and that argument typed string.
const PrintDescriptor kPrint = {0x1001u, printHandler, VtEmpty, 1, {VtString}};

// "Note": any number of arguments; prints "note" and their count.
int32_t noteHandler(ExecutionContext*, int32_t, int32_t count, ValueRecord*, ValueRecord*) {
    printed() += "note " + std::to_string(count) + "\n";
    return 0;
}

// The same one-slot layout as Print, but a count of -1 lets calls pass any number of arguments,
// and the type slot stays 0.
const PrintDescriptor kNote = {kNoteId, noteHandler, VtEmpty, -1, {0}};

// Called first with nullptr to learn the length, then into a buffer one longer for the terminator,
// which resize drops again.
std::string errorText(ExecutionContext* c, int32_t (*get)(ExecutionContext*, char*)) {
    const int32_t length = get(c, nullptr);
    std::string text(std::size_t(length) + 1, '\0');
    get(c, text.data());
    text.resize(std::size_t(length));
    return text;
}

}  // namespace

// The static lambda runs only on the first call in the process. Print and Note are added only when
// a lookup fails or finds nothing, so a function already under that name is left in place.
void registerTestRuntime() {
    static const bool done = [] {
        EXPECT_EQ(Orvitex_AddStandardRuntime(1), 0);
        const RuntimeFunctionDescriptor* existing = nullptr;
        if (Orvitex_GetRuntimeFunctionFromName(u"Print", &existing) != 0 || existing == nullptr) {
            EXPECT_EQ(Orvitex_AddRunTimeFunction(u"Print", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kPrint)), 0);
        }
        if (Orvitex_GetRuntimeFunctionFromName(u"Note", &existing) != 0 || existing == nullptr) {
            EXPECT_EQ(Orvitex_AddRunTimeFunction(u"Note", reinterpret_cast<const RuntimeFunctionDescriptor*>(&kNote)), 0);
        }
        return true;
    }();
    (void)done;
}

Compiled compileString(std::string_view source, int32_t flags) {
    registerTestRuntime();
    Compiled out;
    out.context.reset(Orvitex_NewExecutionContext());
    ExecutionContext* c = out.context.get();
    // The error line, source text and file are read whatever code says, so a failed assertion can
    // print them.
    out.code = c->methods->CompileString(c, u16(source).c_str(), flags);
    out.line = c->methods->GetErrorLine(c);
    out.lineText = errorText(c, c->methods->GetErrorSourceLine);
    out.file = errorText(c, c->methods->GetErrorFile);
    return out;
}

std::vector<std::string> listingOf(std::string_view source, int32_t& code) {
    registerTestRuntime();
    TempFolder folder;
    const std::filesystem::path main = folder.write("main.txt", source);
    Context c(Orvitex_NewExecutionContext());
    // The source goes to main.txt in a fresh folder, and the listing file is then read from that
    // same folder.
    code = c->methods->CompileFile(c.get(), u16(main.string()).c_str(), 1);
    std::istringstream listing(readFile(folder.path() / "OrvitexASM.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(listing, line);) {
        // Strips a CR left by CRLF line ends. Then blank lines, ';' comment lines and lines
        // starting with a UTF-8 byte order mark are skipped, and leading blanks are removed from
        // the rest.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] == ';' || line.starts_with("\xEF\xBB\xBF")) continue;
        lines.push_back(line.substr(start));
    }
    return lines;
}

int32_t callMain(ExecutionContext* c, std::string_view argument, int32_t& result) {
    ValueRecord arg{};
    Orvitex_VarSetString(&arg, u16(argument).c_str(), 0);
    ValueRecord out{};
    // The result record is read and both records are cleared even when the call fails, so no
    // string stays allocated.
    const int32_t rc = c->methods->CallFunction(c, u"Main", &arg, 1, &out);
    result = Orvitex_VarGetInteger(&out);
    Orvitex_VarClear(&out, 0);
    Orvitex_VarClear(&arg, 0);
    return rc;
}

TempFolder::TempFolder() {
    std::random_device random;
    // Two random numbers in the name make it unlikely that concurrent runs share a folder.
    m_path = std::filesystem::temp_directory_path() /
             ("korvane-statements-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = m_path / name;
    // Parent folders are created so a name with subfolders can be written. Binary mode keeps the
    // bytes unchanged, with no line-end translation.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened yields an empty text rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace orvitex::statements::testing
