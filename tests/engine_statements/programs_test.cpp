// Whole programs of this suite: every "<name>.orv" in the programs folder is compiled from source, its
// "Main" called with the argument "xyz", and its printed output and result compared with "<name>.out"
// (first line "result: <n>", then the printed lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "statements_support.h"

namespace orvitex::statements::testing {
namespace {

struct Expected {
    int32_t result = 0;
    std::string output;
};

Expected readExpected(const std::filesystem::path& path) {
    std::string text = readFile(path);
    Expected expected;
    const std::size_t end = text.find('\n');
    const std::string first = text.substr(0, end);
    EXPECT_TRUE(first.starts_with("result: ")) << path;
    if (first.starts_with("result: ")) expected.result = std::stoi(first.substr(8));
    expected.output = end == std::string::npos ? std::string() : text.substr(end + 1);
    return expected;
}

std::vector<std::filesystem::path> programs() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(KORVANE_PROGRAMS_DIR))
        if (entry.path().extension() == ".orv") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Programs, EachProgramPrintsAndReturnsWhatItsFileExpects) {
    const std::vector<std::filesystem::path> files = programs();
    ASSERT_GE(files.size(), 8u);
    // Without and with debug information: the removed position instructions and the moved labels must
    // not change what a program does.
    for (const int32_t flags : {0, 4}) {
        for (const std::filesystem::path& file : files) {
            SCOPED_TRACE(file.filename().string() + " flags " + std::to_string(flags));
            const Expected expected = readExpected(std::filesystem::path(file).replace_extension(".out"));
            Compiled compiled = compileString(readFile(file), flags);
            ASSERT_EQ(compiled.code, 0) << compiled.line << ": " << compiled.lineText;
            ExecutionContext* c = compiled.context.get();
            printed().clear();
            ASSERT_EQ(c->methods->Execute(c, 0, nullptr, 0, nullptr), 0);
            int32_t result = 0;
            EXPECT_EQ(callMain(c, "xyz", result), 0);
            EXPECT_EQ(result, expected.result);
            EXPECT_EQ(printed(), expected.output);
        }
    }
}

}  // namespace
}  // namespace orvitex::statements::testing
