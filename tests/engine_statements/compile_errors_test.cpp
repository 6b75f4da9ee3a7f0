// Compile errors of the statements: the code, and the line and line text the context reports.
#include <gtest/gtest.h>

#include "statements_support.h"

namespace orvitex::statements::testing {
namespace {

struct Case {
    const char* source;
    // Compared with Compiled::code. Similar-looking sources can differ here: "If:" expects
    // ErrSyntax, while "To:" expects ErrKeywordAsName.
    int32_t code;
    // Lines count from 1, and empty and comment lines are counted too. The ErrSelectBody case has
    // an empty line and "; a comment" before "x = 1", so it expects 6. Zero goes with an unclosed
    // block, as in the ErrBlockOpen case whose If is never closed.
    int32_t line;        // 0: found at the end of the source
    // Compared exactly, with spacing and quotes as written, e.g. "For i , 1 To 2 Step 1". It must
    // be empty whenever the line is 0.
    const char* text;    // the failing line as read
};

// Blocks and control flow.
const Case kControlFlow[] = {
    {"Dim i As Integer\nIf\nEndIf", ErrSyntax, 2, "If"},
    {"If 1\nElse 2\nEndIf", ErrSyntax, 2, "Else 2"},
    {"If 1\nEndIf 2", ErrSyntax, 2, "EndIf 2"},
    {"Dim i As Integer\nFor i = 1 To 2\nNext i", ErrSyntax, 3, "Next i"},
    {"Dim i As Integer\nFor i , 1 To 2 Step 1", ErrSyntax, 2, "For i , 1 To 2 Step 1"},
    {"Dim i As Integer\nFor i = 1 2 3 4", ErrSyntax, 2, "For i = 1 2 3 4"},
    {"Dim i As Integer\nFor i = 1 To 2 Step", ErrSyntax, 2, "For i = 1 To 2 Step"},
    {"Dim i As Integer\nFor i = 1 To", ErrSyntax, 2, "For i = 1 To"},
    {"While\nWend", ErrSyntax, 1, "While"},
    {"While 1\nWend 1", ErrSyntax, 2, "Wend 1"},
    {"Repeat 1", ErrSyntax, 1, "Repeat 1"},
    {"Repeat\nUntil", ErrSyntax, 2, "Until"},
    {"Select\nEndSelect", ErrSyntax, 1, "Select"},
    {"Select 1\nCase\nEndSelect", ErrSyntax, 2, "Case"},
    {"Select 1\nCase 1, 2\nEndSelect", ErrSyntax, 2, "Case 1, 2"},
    {"Select 1\nDefault 1", ErrSyntax, 2, "Default 1"},
    {"Select 1\nEndSelect 1", ErrSyntax, 2, "EndSelect 1"},
    {"Goto a b", ErrSyntax, 1, "Goto a b"},
    {"Goto 10", ErrSyntax, 1, "Goto 10"},
    {"a b:", ErrSyntax, 1, "a b:"},
    {"If:", ErrSyntax, 1, "If:"},
    {"To:", ErrKeywordAsName, 1, "To:"},
    {"\"a\":", ErrSyntax, 1, "\"a\":"},
    {"Else", ErrUnmatchedBlockEnd, 1, "Else"},
    {"While 1\nEndIf", ErrUnmatchedBlockEnd, 2, "EndIf"},
    {"If 1\nNext", ErrUnmatchedBlockEnd, 2, "Next"},
    {"Wend", ErrUnmatchedBlockEnd, 1, "Wend"},
    {"While 1\nUntil 1", ErrUnmatchedBlockEnd, 2, "Until 1"},
    {"Case 1", ErrUnmatchedBlockEnd, 1, "Case 1"},
    {"If 1\nDefault", ErrUnmatchedBlockEnd, 2, "Default"},
    {"Repeat\nEndSelect", ErrUnmatchedBlockEnd, 2, "EndSelect"},
    {"If 1\nElse\nElse", ErrBlockOpen, 3, "Else"},
    {"Dim x As Integer\nIf x\nx = 1", ErrBlockOpen, 0, ""},
    {"Select 1\nEndSelect\nSelect 2\n\n; a comment\nx = 1", ErrSelectBody, 6, "x = 1"},
    {"Select 1\nDefault\nCase 1", ErrCaseAfterDefault, 3, "Case 1"},
    {"Select 1\nDefault\nDefault", ErrCaseAfterDefault, 3, "Default"},
    {"Dim i As Integer\nFor i = 1 To 2 Step 0", ErrBadStep, 2, "For i = 1 To 2 Step 0"},
    {"Dim i As Integer\nFor i = 1 To 2 Step i", ErrBadStep, 2, "For i = 1 To 2 Step i"},
    {"Dim i As Integer\nFor i = 1 To 2 Step 1.5", ErrBadStep, 2, "For i = 1 To 2 Step 1.5"},
    {"Break", ErrBreakOutside, 1, "Break"},
    {"If 1\nEndIf\nBreak", ErrBreakOutside, 3, "Break"},
    {"Select 1\nCase 1\nBreak", ErrBreakOutside, 3, "Break"},
    {"While 1\nRepeat\nBreak 3", ErrBadBreakCount, 3, "Break 3"},
    {"While 1\nBreak 0", ErrBadBreakCount, 2, "Break 0"},
    {"Dim n As Integer\nWhile 1\nBreak n", ErrBadBreakCount, 3, "Break n"},
    {"Dim d As Double\nFor d = 1 To 2", ErrWrongKind, 2, "For d = 1 To 2"},
    {"Dim p As IntegerPtr\nFor *p = 1 To 2", ErrWrongKind, 2, "For *p = 1 To 2"},
    {"Dim i As Integer\nFor i = \"a\" To 2", ErrWrongKind, 2, "For i = \"a\" To 2"},
    {"Dim i As Integer\nFor i = 1 To \"b\"", ErrWrongKind, 2, "For i = 1 To \"b\""},
    {"For j = 1 To 2", ErrUnknownVariable, 1, "For j = 1 To 2"},
    {"Select 1\nCase \"a\"", ErrTypeMismatch, 2, "Case \"a\""},
    {"Select \"a\"\nCase 1", ErrTypeMismatch, 2, "Case 1"},
    {"Goto nowhere", ErrUndefinedLabel, 1, "Goto nowhere"},
    {"Function Export Main(a As String) As Integer\ninside:\nReturn 0\nEndFunction\nGoto inside", ErrUndefinedLabel, 5,
     "Goto inside"},
    {"outside:\nFunction f()\nGoto outside\nEndFunction", ErrUndefinedLabel, 3, "Goto outside"},
    {"If 1 +", ErrSyntax, 1, "If 1 +"},
};

// Functions, variables, assignments, calls, constants and directives.
const Case kDeclarations[] = {
    {"Function f", ErrBadFunctionDeclaration, 1, "Function f"},
    {"Function f x y", ErrBadFunctionDeclaration, 1, "Function f x y"},
    {"Function f(a Integer)", ErrBadFunctionDeclaration, 1, "Function f(a Integer)"},
    {"Function f(a As Integer,)", ErrBadFunctionDeclaration, 1, "Function f(a As Integer,)"},
    {"Function f(a As Integer b As Integer)", ErrBadFunctionDeclaration, 1, "Function f(a As Integer b As Integer)"},
    {"Function f(a As Integer", ErrBadFunctionDeclaration, 1, "Function f(a As Integer"},
    {"Function f() As", ErrBadFunctionDeclaration, 1, "Function f() As"},
    {"Function f() Integer", ErrBadFunctionDeclaration, 1, "Function f() Integer"},
    {"Function f(", ErrBadFunctionDeclaration, 1, "Function f("},
    {"DeclareFunction f(a As) As Integer", ErrBadFunctionDeclaration, 1, "DeclareFunction f(a As) As Integer"},
    {"Function f()\nFunction g()", ErrNestedFunction, 2, "Function g()"},
    {"If 1\nFunction f()", ErrFunctionInBlock, 2, "Function f()"},
    {"EndFunction", ErrEndFunctionOutside, 1, "EndFunction"},
    {"Function f()\nIf 1\nEndFunction", ErrUnmatchedBlockEnd, 3, "EndFunction"},
    {"Function f()\nEndFunction 1", ErrSyntax, 2, "EndFunction 1"},
    {"Function f() As Integer\nReturn \"a\"", ErrReturnKind, 2, "Return \"a\""},
    {"Function f() As String\nReturn 1", ErrReturnKind, 2, "Return 1"},
    {"Function f()\nReturn 1", ErrReturnKind, 2, "Return 1"},
    {"DeclareFunction f(a As String)\nFunction f(a As Integer)", ErrDeclarationMismatch, 2,
     "Function f(a As Integer)"},
    {"Dim a Integer", ErrSyntax, 1, "Dim a Integer"},
    {"Dim , a As Integer", ErrSyntax, 1, "Dim , a As Integer"},
    {"Dim a b As Integer", ErrSyntax, 1, "Dim a b As Integer"},
    {"Dim a, As Integer", ErrSyntax, 1, "Dim a, As Integer"},
    {"Dim a, b Integer x", ErrSyntax, 1, "Dim a, b Integer x"},
    {"Dim a As Foo", ErrUnknownType, 1, "Dim a As Foo"},
    {"Dim a As Integer\nDim a As String", ErrTypeRedeclared, 2, "Dim a As String"},
    {"Dim a As Integer\nLet a", ErrSyntax, 2, "Let a"},
    {"Dim a As Integer\nLet a 1 2", ErrSyntax, 2, "Let a 1 2"},
    {"Dim a As Integer\na 1", ErrSyntax, 2, "a 1"},
    {"Let To = 1", ErrKeywordAsName, 1, "Let To = 1"},
    {"Let \"a\" = 1", ErrSyntax, 1, "Let \"a\" = 1"},
    {"y = 1", ErrUnknownVariable, 1, "y = 1"},
    {"Dim n As Integer\n*n = 1", ErrNotPointer, 2, "*n = 1"},
    {"Dim n As Integer\nn = \"a\"", ErrWrongKind, 2, "n = \"a\""},
    {"Dim s As String\ns = 1", ErrWrongKind, 2, "s = 1"},
    {"Dim p As StringPtr\n*p = 1", ErrWrongKind, 2, "*p = 1"},
    {"Print 5", ErrWrongKind, 1, "Print 5"},
    {"Print", ErrSyntax, 1, "Print"},
    {"Left \"ab\", 1", ErrSyntax, 1, "Left \"ab\", 1"},
    {"Dim n As Integer\nnothing 1", ErrSyntax, 2, "nothing 1"},
    {"Function g()\nEndFunction\ng 1", ErrSyntax, 3, "g 1"},
    {"Str(1) + Str(2)", ErrSyntax, 1, "Str(1) + Str(2)"},
    {"Len(\"a\") 1", ErrSyntax, 1, "Len(\"a\") 1"},
    {"1 + 2", ErrSyntax, 1, "1 + 2"},
    {"Left(\"a\")", ErrArgumentCount, 1, "Left(\"a\")"},
    {"undeclared(1)", ErrUnknownFunction, 1, "undeclared(1)"},
    {"Define #x", ErrSyntax, 1, "Define #x"},
    {"Define x = 1", ErrSyntax, 1, "Define x = 1"},
    {"Define #x 1 2", ErrSyntax, 1, "Define #x 1 2"},
    {"Define #a = 1 2", ErrSyntax, 1, "Define #a = 1 2"},
    {"Dim y As Integer\nDefine #x = y", ErrConstantExpression, 2, "Define #x = y"},
    {"#x = Len(\"a\")", ErrConstantExpression, 1, "#x = Len(\"a\")"},
    {"Define #x = #nope", ErrUnknownConstant, 1, "Define #x = #nope"},
    {"Define #max = 20\nDefine #max = 21", ErrConstantRedefined, 2, "Define #max = 21"},
    {"#t = \"a\"\n#t = \"b\"", ErrConstantRedefined, 2, "#t = \"b\""},
    {"Dim y As Integer\nLet #x = y", ErrConstantExpression, 2, "Let #x = y"},
    {"IncludeSourceFile", ErrSyntax, 1, "IncludeSourceFile"},
    {"Dim f As String\nIncludeSourceFile f", ErrSyntax, 2, "IncludeSourceFile f"},
    {"Link 5", ErrSyntax, 1, "Link 5"},
    {"IncludeSourceFile \"no-such-file.txt\"", ErrFileNotFound, 1, "IncludeSourceFile \"no-such-file.txt\""},
};

// Compiles one case and compares the three reported values. SCOPED_TRACE puts the source into
// every failure message, so a mismatch inside the table loops still names its case.
void check(const Case& c) {
    SCOPED_TRACE(c.source);
    // Each case is a separate compileString call on its own source, so a Dim or Define in one case
    // is not written into the text of another.
    const Compiled compiled = compileString(c.source);
    // EXPECT rather than ASSERT, so when the code is wrong the line and text are still checked and
    // reported for the same case.
    EXPECT_EQ(compiled.code, c.code);
    EXPECT_EQ(compiled.line, c.line);
    EXPECT_EQ(compiled.lineText, c.text);
}

// Runs every block and control-flow case. A failing case does not stop the loop, so one run lists
// all cases that disagree.
TEST(CompileErrors, BlocksAndControlFlow) {
    for (const Case& c : kControlFlow) check(c);
}

// Runs the function, variable, assignment, call, constant and directive cases in the same way. The
// ErrFileNotFound case depends on "no-such-file.txt" being absent from wherever the include is
// looked up.
TEST(CompileErrors, DeclarationsAssignmentsCallsConstantsAndDirectives) {
    for (const Case& c : kDeclarations) check(c);
}

}  // namespace
}  // namespace orvitex::statements::testing
