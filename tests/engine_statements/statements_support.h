// Helpers of the statement tests: sources compiled through an execution context, the listing lines they
// give, and a "Print" run-time function whose output the tests read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvitex.h"

namespace orvitex::statements::testing {

struct ContextDeleter {
    void operator()(ExecutionContext* c) const { c->methods->Destroy(c); }
};
using Context = std::unique_ptr<ExecutionContext, ContextDeleter>;

std::u16string u16(std::string_view utf8);
std::string utf8(std::u16string_view text);

// The standard run time, "Note" and "Print" (one string: the text and a line end go to printed()); registered once,
// before the first context.
// "Note" takes any number of arguments and prints "note <count>"; its id is kNoteId.
inline constexpr uint32_t kNoteId = 0x1002u;
void registerTestRuntime();
std::string& printed();

// A context with the source compiled from a text in memory.
struct Compiled {
    Context context;
    int32_t code = 0;
    int32_t line = 0;
    std::string lineText;
    std::string file;
};
Compiled compileString(std::string_view source, int32_t flags = 0);

// The listing lines that a source compiles to, as the listing file "OrvitexASM.txt" shows them (blanks
// before them removed); code receives the compile's result.
std::vector<std::string> listingOf(std::string_view source, int32_t& code);

// Calls "Main" with one string argument; result receives its integer result.
int32_t callMain(ExecutionContext* c, std::string_view argument, int32_t& result);

// A fresh folder removed with the object.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

std::string readFile(const std::filesystem::path& path);

}  // namespace orvitex::statements::testing
