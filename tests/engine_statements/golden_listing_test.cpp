// Listings that statements compile to, read from the listing file "OrvitexASM.txt".
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "statements_support.h"

namespace orvitex::statements::testing {
namespace {

// One golden case: the program text that main.txt holds and the lines its listing must show after
// listingOf has dropped blank lines, ';' comment lines and leading blanks.
struct Case {
    const char* name;
    const char* source;
    // Compared as a whole vector, so an extra, missing or reordered line fails the case as much as
    // a changed one.
    std::vector<std::string> listing;
};

// The cases pin down folding done while compiling. Constant If conditions give no test: If 0 gives
// "!bra ?If_1" over the body, and If 1 or If 2.5 give only their label. A variable condition gives
// "!pushvar" and "!bze". For pushes the limit before the variable and leaves on "!bnz". A positive
// step compares with "!int_lt" and a negative one with "!int_gt". A limit of 2.5 is pushed as
// currency and converted with "!ctype integer". In the Define case #max is redefined to 20 and
// #half becomes 10, so "a = #max + #half" is the single "!pushint 30".
const Case kCases[] = {
    {"constant and variable If conditions",
     "Dim x As Integer\nIf 0\nEndIf\nIf 1\nEndIf\nIf 2.5\nEndIf\nIf \"\"\nEndIf\nIf \"a\"\nEndIf\nIf x\nEndIf",
     {"$var x_v integer", "!bra ?If_1", ".If_1", ".If_2", ".If_3", "!bra ?If_4", ".If_4", ".If_5", "!pushvar x_v",
      "!bze ?If_6", ".If_6"}},
    {"If with Else",
     "Dim x As Integer\nIf x > 1\nx = 1\nElse\nx = 2\nEndIf",
     {"$var x_v integer", "!pushvar x_v", "!pushint 1", "!int_gt", "!bze ?If_1", "!pushint 1", "!popvar x_v",
      "!bra ?If_1_1", ".If_1", "!pushint 2", "!popvar x_v", ".If_1_1"}},
    {"For with a positive and a negative step",
     "Dim i As Integer\nFor i = 1 To 10 Step 2\nNext\nFor i = 10 To 1 Step -1\nNext\nFor i = 1 To 2.5\nNext",
     {"$var i_v integer", "!pushint 1", "!popvar i_v", ".For_1", "!pushint 10", "!pushvar i_v", "!int_lt",
      "!bnz ?Next_1", "!incvar i_v 2", "!bra ?For_1", ".Next_1", "!pushint 10", "!popvar i_v", ".For_2",
      "!pushint 1", "!pushvar i_v", "!int_gt", "!bnz ?Next_2", "!incvar i_v -1", "!bra ?For_2", ".Next_2",
      "!pushint 1", "!popvar i_v", ".For_3", "!pushcur 2.5000", "!ctype integer", "!pushvar i_v", "!int_lt",
      "!bnz ?Next_3", "!incvar i_v 1", "!bra ?For_3", ".Next_3"}},
    {"While and Repeat",
     "Dim i As Integer\nWhile i < 3\ni = i + 1\nWend\nRepeat\ni = i - 1\nUntil i = 0",
     {"$var i_v integer", ".While_1", "!pushvar i_v", "!pushint 3", "!int_lt", "!bze ?Wend_1", "!incvar i_v 1",
      "!bra ?While_1", ".Wend_1", ".Repeat_2", "!incvar i_v -1", "!pushvar i_v", "!pushint 0", "!int_equ",
      "!bze ?Repeat_2", ".Until_2"}},
    {"Select with cases and Default, an empty Select, a single case",
     "Dim x As Integer\nSelect x\nCase 1\nx = 10\nCase 2\nx = 20\nDefault\nx = 30\nEndSelect\n"
     "Select x\nEndSelect\nSelect \"a\"\nCase \"b\"\nEndSelect",
     {"$var x_v integer", "!pushvar x_v", "!dup", "!pushint 1", "!equ", "!bze ?Select_1_1", "!pushint 10",
      "!popvar x_v", "!bra ?endSelect_1", ".Select_1_1", "!dup", "!pushint 2", "!equ", "!bze ?Select_1_2",
      "!pushint 20", "!popvar x_v", "!bra ?endSelect_1", ".Select_1_2", "!pushint 30", "!popvar x_v",
      ".endSelect_1", "!pop 1", "!pushvar x_v", "!pop 1", "!pushstr \"a\"", "!dup", "!pushstr \"b\"", "!equ",
      "!bze ?Select_3_1", ".Select_3_1", "!pop 1"}},
    {"Break n, and Break out of a Select drops its value first",
     "Dim i, j As Integer\nWhile i < 3\nFor j = 1 To 5\nBreak 2\nNext\nWend\n"
     "For i = 1 To 2\nSelect i\nCase 1\nBreak\nEndSelect\nNext\nRepeat\nBreak\nUntil i = 1",
     {"$var i_v j_v integer", ".While_1", "!pushvar i_v", "!pushint 3", "!int_lt", "!bze ?Wend_1", "!pushint 1",
      "!popvar j_v", ".For_2", "!pushint 5", "!pushvar j_v", "!int_lt", "!bnz ?Next_2", "!bra ?Wend_1",
      "!incvar j_v 1", "!bra ?For_2", ".Next_2", "!bra ?While_1", ".Wend_1", "!pushint 1", "!popvar i_v",
      ".For_3", "!pushint 2", "!pushvar i_v", "!int_lt", "!bnz ?Next_3", "!pushvar i_v", "!dup", "!pushint 1",
      "!equ", "!bze ?Select_4_1", "!pop 1", "!bra ?Next_3", ".Select_4_1", "!pop 1", "!incvar i_v 1",
      "!bra ?For_3", ".Next_3", ".Repeat_5", "!bra ?Until_5", "!pushvar i_v", "!pushint 1", "!int_equ",
      "!bze ?Repeat_5", ".Until_5"}},
    {"labels and Goto, backward and forward",
     "start:\nGoto start\nGoto later\nlater:",
     {".start_l", "!bra ?start_l", "!bra ?later_l", ".later_l"}},
    {"Function Export Main, DeclareFunction, Return with a value",
     "Function Export Main(arg As String) As Integer\nReturn 1\nEndFunction\n"
     "DeclareFunction f(a As Integer, b As String) As Double\n"
     "Function g(x As Integer) As Integer\nReturn x + 1\nEndFunction\nFunction h()\nReturn\nEndFunction",
     {"!bra ?skipFunction_1", "!function export main arg_v string (integer)", "!pushint 1", "!popeax", "!ret",
      "!endfunction", ".skipFunction_1", "!declarefunction f integer string (double)", "!bra ?skipFunction_2",
      "!function g x_v integer (integer)", "!pushvar x_v", "!inc 1", "!popeax", "!ret", "!endfunction",
      ".skipFunction_2", "!bra ?skipFunction_3", "!function h", "!ret", "!endfunction", ".skipFunction_3"}},
    {"Dim and the increment forms of an assignment",
     "Dim a, b As Integer\nDim c As Currency\nDim s As String\na = a + 5\na = 5 + a\nLet a = a - 1\na = a\n"
     "c = c + 1\nc = c + 300000\ns = s\nc = c\nb = a + 1",
     {"$var a_v b_v integer", "$var c_v currency", "$var s_v string", "!incvar a_v 5", "!incvar a_v 5",
      "!incvar a_v -1", "!incvar c_v 10000", "!pushvar c_v", "!pushint 300000", "!add", "!popvar c_v",
      "!pushvar s_v", "!popvar s_v", "!pushvar a_v", "!inc 1", "!popvar b_v"}},
    {"the increment forms of the other counting types, up to the largest 32-bit step",
     "Dim b As Byte\nDim l As Long\nDim c As Currency\nb = b + 7\nl = l - 1048576\nl = l - 1048577\nb = b - 0\n"
     "c = c - 2\nl = l + 2147483647",
     {"$var b_v byte", "$var l_v long", "$var c_v currency", "!incvar b_v 7", "!incvar l_v -1048576",
      "!incvar l_v -1048577", "!incvar c_v -20000", "!incvar l_v 2147483647"}},
    {"assignment through a pointer",
     "Dim p As IntegerPtr\nDim n As Integer\np = @n\n*p = 7\nLet *p = 8",
     {"$var p_v integerptr", "$var n_v integer", "!pushint @n_v", "!popvar p_v", "!pushint 7", "!pop *p_v",
      "!pushint 8", "!pop *p_v"}},
    {"calls with and without parentheses, the result dropped",
     "Dim s As String\nPrint \"hi\"\nPrint(\"ho\")\nLeft(s, 2)\nPrint Str(1 + 2)",
     {"$var s_v string", "!pushstr \"hi\"", "!callrt print", "!pushstr \"ho\"", "!callrt print", "!pushvar s_v",
      "!pushint 2", "!callrt left", "!pushint 3", "!callrt str", "!pusheax", "!callrt print"}},
    {"both Define forms make constants and no code",
     "Dim a As Integer\nDefine #max = 10 * 2\n#greet = \"a\" + \"b\"\nDefine #max = 20\nLet #half = #max / 2\n"
     "a = #max + #half\nPrint #greet",
     {"$var a_v integer", "!pushint 30", "!popvar a_v", "!pushstr \"ab\"", "!callrt print"}},
};

// Note is registered with a count of -1, so the listing carries the count the call gives. With
// none the operand shows as the plain name. 4294971394 is 2^32 + 4098 and 8589938690 is 2·2^32 +
// 4098, where 4098 is kNoteId (0x1002), so the count sits above the low 32 bits.
TEST(GoldenListing, CallsOfAnyArgumentCountPassTheCountTheyGive) {
    // The -1 start makes a call that never sets code fail the check below.
    int32_t code = -1;
    EXPECT_EQ(listingOf("Note\nNote 5\nNote(1, \"a\")\n", code),
              (std::vector<std::string>{"!callrt note", "!pushint 5", "!callrt 4294971394", "!pushint 1",
                                        "!pushstr \"a\"", "!callrt 8589938690"}));
    EXPECT_EQ(code, 0);
    // The same source is compiled again in memory, because listingOf keeps no context to run.
    Compiled compiled = compileString("Note\nNote 5\nNote(1, \"a\")\n");
    ASSERT_EQ(compiled.code, 0);
    // printed() is one buffer for the whole process, so it is emptied before this run.
    printed().clear();
    // Entry 0 runs the main code. Each Note call prints its argument count, giving 0, 1 and 2 in
    // source order.
    EXPECT_EQ(compiled.context->methods->Execute(compiled.context.get(), 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(printed(), "note 0\nnote 1\nnote 2\n");
}

TEST(GoldenListing, StatementsCompileToTheirListingLines) {
    // SCOPED_TRACE tags each failure with the case name, and EXPECT keeps the loop going, so one
    // run reports every case that breaks.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int32_t code = -1;
        const std::vector<std::string> listing = listingOf(c.source, code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(listing, c.listing);
    }
}

}  // namespace
}  // namespace orvitex::statements::testing
