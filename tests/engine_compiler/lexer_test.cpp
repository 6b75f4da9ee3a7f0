// LexLine: splitting and classification of source lines.
#include <gtest/gtest.h>

#include <sstream>

#include "compiler_fixture.h"
#include "core/value.h"

namespace orvitex::test {
namespace {

// Tokens as "kind:text"; numbers as "int:", "cur:" (raw units) or "dbl:".
std::string describe(const LexToken& t) {
    // Each token kind maps to a fixed prefix, so a whole line's tokens compare as one vector of
    // strings. A kind not listed gives "?:" and the text, which fails any expectation.
    const std::string text = utf16ToUtf8(t.text);
    switch (t.kind) {
    case TokenKind::String: return "str:" + text;
    case TokenKind::Variable: return "var:" + text;
    case TokenKind::Constant: return "const:" + text;
    case TokenKind::RuntimeCall: return "rt:" + text;
    case TokenKind::ScriptCall: return "call:" + text;
    case TokenKind::Operator: return "op:" + text;
    case TokenKind::Keyword: return "kw:" + text;
    case TokenKind::Number: {
        std::ostringstream out;
        // The record's type tag picks the accessor. Currency prints its raw 64-bit units: the
        // cases show 1.5 as "cur:15000" and 0.0001 as "cur:1", so one unit is a ten-thousandth.
        switch (recordType(&t.number)) {
        case VtInteger: out << "int:" << recordInt(&t.number); break;
        case VtCurrency: out << "cur:" << recordInt64(&t.number); break;
        case VtDouble: out << "dbl:" << recordDouble(&t.number); break;
        // Any other record type prints "num?", so an unexpected number type fails the comparison
        // instead of passing silently.
        default: out << "num?"; break;
        }
        return out.str();
    }
    default: return "?:" + text;
    }
}

// One table row: the source line, the code lex must return, and the tokens expected. The tokens
// are checked only when the code is 0.
struct LexCase {
    const char* line;
    std::int32_t result;
    std::vector<std::string> tokens;
};

class LexerTest : public CompilerTest {
protected:
    // Reads back the tokens left by the most recent lex call, from index 0 up to tokenCount() - 1.
    std::vector<std::string> tokens() {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < compiler->tokenCount(); ++i) out.push_back(describe(compiler->token(i)));
        return out;
    }
};

TEST_F(LexerTest, LinesToTokens) {
    // These rows pin down several rules. Names are lowercased and variables gain "_v". "<>" and
    // "<=" split into single-character operators. An unquoted ';' ends the line. A name followed
    // by '(', even after a space, is a script call, unless it is a runtime name such as LEFT. A
    // fraction of up to four digits gives currency, and longer ones give double. 2147483648 wraps
    // to int -2147483648.
    const LexCase cases[] = {
        {"a+b", 0, {"var:a_v", "op:+", "var:b_v"}},
        {"PRINT \"Hello\"", 0, {"var:print_v", "str:Hello"}},
        {"print \"Hello\"", 0, {"var:print_v", "str:Hello"}},
        {"If x <> 1", 0, {"kw:if", "var:x_v", "op:<", "op:>", "int:1"}},
        {"a<=b>=c", 0, {"var:a_v", "op:<", "op:=", "var:b_v", "op:>", "op:=", "var:c_v"}},
        {"x = 1 ; note", 0, {"var:x_v", "op:=", "int:1"}},
        {"s = \"a;b\" ; c", 0, {"var:s_v", "op:=", "str:a;b"}},
        {"s = \"\"", 0, {"var:s_v", "op:=", "str:"}},
        {" \t ; only a comment", 0, {}},
        {"", 0, {}},
        {"# Name", 0, {"const:name"}},
        {"#Port+1", 0, {"const:port", "op:+", "int:1"}},
        {"f(", 0, {"call:f", "op:("}},
        {"f (x)", 0, {"call:f", "op:(", "var:x_v", "op:)"}},
        {"f", 0, {"var:f_v"}},
        {"LEFT(s, 2)", 0, {"rt:left", "op:(", "var:s_v", "op:,", "int:2", "op:)"}},
        {"len", 0, {"var:len_v"}},
        {"a$b_1 = _c", 0, {"var:a$b_1_v", "op:=", "var:_c_v"}},
        {"7 1.5 2.50000 2.12345 0.0001 2147483648", 0,
         {"int:7", "cur:15000", "cur:25000", "dbl:2.12345", "cur:1", "int:-2147483648"}},
        {"@@s ?l *p", 0, {"op:@", "op:@", "var:s_v", "op:?", "var:l_v", "op:*", "var:p_v"}},
        {"x:", 0, {"var:x_v", "op::"}},
        // A string literal never becomes an operator, whatever it holds.
        {"\":\" \"=\"", 0, {"str::", "str:="}},
        {"a.b", ErrSyntax, {}},
        {"x!", ErrSyntax, {}},
        {"1abc", ErrSyntax, {}},
        {"1e3", ErrSyntax, {}},
        {"\"abc", ErrStringExpected, {}},
        {"x = \"abc ; d", ErrStringExpected, {}},
        {"#", ErrSyntax, {}},
        {"x = #", ErrSyntax, {}},
        {"##a", ErrSyntax, {}},
        {"#\"a\"", ErrSyntax, {}},
        {"#+a", ErrSyntax, {}},
        {"#1x", ErrInvalidIdentifier, {}},
        {"# $", ErrInvalidIdentifier, {}},
    };
    // SCOPED_TRACE tags every failure with the source line. ASSERT_EQ ends the test at the first
    // wrong code, because comparing the tokens of a failed lex would mean nothing.
    for (const LexCase& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(lex(c.line), c.result);
        if (c.result == 0) {
            EXPECT_EQ(tokens(), c.tokens);
        }
    }
}

TEST_F(LexerTest, TokenLimitIs1024) {
    std::string line = "a";
    for (int i = 0; i < 511; ++i) line += "+a";  // 1023 tokens
    // One more name brings the count to exactly 1024, the limit itself, which is still accepted.
    line += " b";
    EXPECT_EQ(lex(line), 0);
    EXPECT_EQ(compiler->tokenCount(), kMaxTokens);
    // Past the limit, a name and an operator are refused alike.
    EXPECT_EQ(lex(line + " c"), ErrTooManyTokens);
    EXPECT_EQ(lex(line + "+"), ErrTooManyTokens);
    // A comment after the limit adds no token.
    EXPECT_EQ(lex(line + " ; c d e"), 0);
}

// The sink stores names with the "_v" suffix, and the lexer looks them up in that form. "x" is
// declared both as a global (integer) and as a local (double), so the type shows which table won.
TEST_F(LexerTest, VariablesCarryTheirDeclarationLocalsFirst) {
    sink.declareGlobal("g", VtString);
    sink.declareGlobal("x", VtInteger);
    sink.declareLocal("x", VtDouble);
    // Declares a script function with one integer argument. The lexer attaches its LabelInfo to
    // the call token, with argumentCount taken from the argument list.
    sink.declareFunction("f", VtInteger, {VtInteger});

    ASSERT_EQ(lex("x g u f(1)"), 0);
    ASSERT_TRUE(compiler->token(0).variable);
    EXPECT_EQ(compiler->token(0).variable->type, VtInteger);  // outside a function: the global
    EXPECT_EQ(compiler->token(1).variable->type, VtString);
    EXPECT_FALSE(compiler->token(2).variable);                // undeclared is no lexer error
    ASSERT_TRUE(compiler->token(3).label);
    EXPECT_EQ(compiler->token(3).label->argumentCount, 1);

    // Makes the sink's inFunction() return true, so the lexer consults locals before globals.
    sink.insideFunction = true;
    ASSERT_EQ(lex("x g h()"), 0);
    EXPECT_EQ(compiler->token(0).variable->type, VtDouble);   // the local hides the global
    EXPECT_EQ(compiler->token(1).variable->type, VtString);   // a global is still seen
    EXPECT_EQ(compiler->token(2).kind, TokenKind::ScriptCall);
    EXPECT_FALSE(compiler->token(2).label);                   // not yet declared
}

// Outside a DyLibImport block, the first word of a call is lowercased like any name. The
// expectations below show that inside the block only that first word keeps its case, while "hWnd"
// still becomes "hwnd_v".
TEST_F(LexerTest, InsideDyLibImportTheFirstWordKeepsItsCase) {
    const char* line = "MessageBoxW(hWnd As Integer) As Integer Alias \"MessageBoxW\"";
    ASSERT_EQ(lex(line), 0);
    EXPECT_EQ(describe(compiler->token(0)), "call:messageboxw");

    // The If sits beneath DyLibImport, so the innermost block decides how the line is lexed.
    compiler->pushBlock(BlockKind::If);
    compiler->pushBlock(BlockKind::DyLibImport);
    ASSERT_EQ(lex(line), 0);
    EXPECT_EQ(tokens(), (std::vector<std::string>{"call:MessageBoxW", "op:(", "var:hwnd_v", "kw:as", "kw:integer",
                                                  "op:)", "kw:as", "kw:integer", "kw:alias", "str:MessageBoxW"}));
    ASSERT_EQ(lex("EndDyLibImport"), 0);
    // Not matched as a keyword: the statement compiler recognises the block's end by its text.
    EXPECT_EQ(describe(compiler->token(0)), "var:EndDyLibImport_v");

    // Popping leaves only the If on the stack, so "EndDyLibImport" is lowercased and matched as a
    // keyword again.
    compiler->popBlock();
    ASSERT_EQ(lex("EndDyLibImport"), 0);
    EXPECT_EQ(describe(compiler->token(0)), "kw:enddylibimport");
}

}  // namespace
}  // namespace orvitex::test
