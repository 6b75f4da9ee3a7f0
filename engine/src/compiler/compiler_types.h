// Records the statement and expression compilers share: type classes, lexer tokens, the symbol views the
// assembler hands out, compile-time constants, blocks and generated listing lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "asm/generated_line.h"
#include "core/global_constants.h"
#include "core/keywords.h"
#include "orvitex.h"

namespace orvitex {

// ---- type classes --------------------------------------------------------------------------------------

// Classifies a pushed value for code generation. Numeric classes have bit 4 set and bit 7 clear.
enum TypeClass : std::int32_t {
    kClassNone = 0,  // empty, variant, undeclared, no result
    kClassInteger = 17,
    kClassCurrency = 18,
    kClassFloat = 19,
    kClassDouble = 20,
    kClassString = 128
};

inline bool isPointerType(std::int32_t type) {
    return type >= 256 && (type & 0xFF) == VtInteger && (type >> 8) >= VtByte && (type >> 8) <= VtString;
}

// A pointer variable holds an address, so every pointer type classifies as an integer.
inline std::int32_t typeClassOf(std::int32_t type) {
    if ((type >= VtByte && type <= VtInteger) || isPointerType(type)) return kClassInteger;
    switch (type) {
    case VtCurrency: return kClassCurrency;
    case VtFloat: return kClassFloat;
    case VtDouble: return kClassDouble;
    case VtString: return kClassString;
    default: return kClassNone;
    }
}

inline bool isNumericClass(std::int32_t c) { return (c & 0x90) == 0x10; }
// Both numeric or both string (or both of no class).
inline bool sameKind(std::int32_t a, std::int32_t b) { return (a & 0x90) == (b & 0x90); }

inline std::int32_t widerClass(std::int32_t a, std::int32_t b) {
    if (a == kClassDouble || b == kClassDouble) return kClassDouble;
    if (a == kClassFloat || b == kClassFloat) return kClassFloat;
    if (a == kClassCurrency || b == kClassCurrency) return kClassCurrency;
    return kClassInteger;
}

// ---- symbols of the assembler, as the compiler sees them ---------------------------------------------

struct VariableInfo {
    std::int32_t slotOffset = 0;
    std::int32_t type = 0;  // ValueType 1-9 or a pointer type
    assembler::VariableHint hint{};  // for the lines that name it; empty unless from the assembler's tables
};

// A label-map entry as the compiler sees it: a label, a script function, or a DLL function (non-empty
// dllName). Its texts and types are views of the entry, valid as long as the sink's symbols.
struct LabelInfo {
    std::u16string_view dllName;
    std::u16string_view exportedName;
    std::int32_t convention = 0;  // 0 stdcall, 1 cdecl
    std::int32_t codeOffset = -1;
    bool isFunction = false;
    std::int32_t resultType = 0;
    std::int32_t argumentCount = -1;
    std::span<const std::uint16_t> argumentTypes;
    // The assembler's own record, when the sink has one: a call line hands it over, so the assembler
    // takes the function without looking its name up again.
    assembler::LabelEntry* entry = nullptr;

    bool isDll() const { return !dllName.empty(); }
};

// ---- tokens ----------------------------------------------------------------------------------------------

enum class TokenKind : std::uint8_t {
    Word = 0,            // not yet classified
    LabelAddress = 1,    // "?name"
    FunctionAddress = 2, // "@name()"
    VariableAddress = 3, // "@name"
    StringChars = 4,     // "@@name" on a string or variant
    PointedChars = 5,    // "@@name" on a string or variant pointer
    Dereference = 6,     // "*name"
    String = 7,          // literal, text without the quotes
    Variable = 8,        // text is the name with "_v"
    Constant = 9,        // "#name", text is the name without "#"
    Number = 10,
    RuntimeCall = 11,
    ScriptCall = 12,     // script or DLL function
    Operator = 13,       // one character
    Keyword = 14
};

// A token of the line being compiled. Its text (lower case but for strings and a first word that keeps
// its case) lies in the compiler's buffers for the line: valid until the next line is lexed.
struct LexToken {
    std::u16string_view text;
    TokenKind kind = TokenKind::Word;
    Keyword keyword = Keyword::None;                       // Keyword
    ValueRecord number{};                                  // Number
    const RuntimeFunctionDescriptor* runtime = nullptr;   // RuntimeCall
    const LabelInfo* label = nullptr;                      // ScriptCall, when declared or defined
    std::optional<VariableInfo> variable;                  // Variable and the kinds made from it, when declared

    bool is(TokenKind k, std::u16string_view t) const { return kind == k && text == t; }
    bool isOperator(char16_t c) const { return kind == TokenKind::Operator && text[0] == c; }
    bool isKeyword(std::u16string_view word) const { return is(TokenKind::Keyword, word); }
    bool isKeyword(Keyword k) const { return kind == TokenKind::Keyword && keyword == k; }
};

// ---- constants -------------------------------------------------------------------------------------------

// A "#" constant of one compilation. type 5, 6, 7 or 8 for numbers, 0 for a text constant.
// A constant the compiler knows: the script's own, a built-in or the host's. Its value holds the 8 value bytes
// of a ValueRecord; exported: defined by the script, it goes into an import file.
using CompileConstant = GlobalConstant;
using ConstantTable = GlobalConstantTable;

// ---- blocks ----------------------------------------------------------------------------------------------

enum class BlockKind : std::int32_t { DyLibImport = 1, For = 2, Function = 3, If = 4, Repeat = 5, Select = 6, While = 7 };

struct BlockRecord {
    BlockKind kind = BlockKind::If;
    std::int32_t id = 0;
    std::int32_t flag = 0;       // Else seen, Default seen, the For step, or the DLL convention
    std::int32_t caseCount = 0;
    std::int32_t valueType = 0;  // of a Select value
    std::u16string name;         // For variable "name_v", or the DLL name
    assembler::VariableHint variable{};  // For: the variable as the lexer found it
    // The block's labels: where a loop starts again, where an If's test or a Select's case branches to
    // (or a Function's skip), and where the block is left (If's end after Else, Next, Wend, Until, endSelect).
    assembler::GeneratedLabel top;
    assembler::GeneratedLabel exit;
};

// ---- generated lines -------------------------------------------------------------------------------------

using assembler::LineOp;

// One generated listing line: a decoded form with its operands (asm/generated_line.h), or the text itself
// (LineOp::Text). A string push carries its string as `literal`, so a text holding a double quote is never
// re-read from a quoted line.
struct ListingLine {
    LineOp op = LineOp::Text;
    std::u16string text;      // LineOp::Text: the whole line; otherwise the name operand
    std::int64_t number = 0;  // the numeric operand; a type code for LineOp::CType
    std::u16string literal;   // LineOp::PushStr: the string pushed

    bool hasLiteral() const { return op == LineOp::PushStr; }
    bool is(LineOp o) const { return op == o; }
    assembler::GeneratedLine view() const { return {op, text, number, literal}; }
};

// The line as the listing file shows it.
std::u16string listingText(const assembler::GeneratedLine& line);
inline std::u16string listingText(const ListingLine& line) { return listingText(line.view()); }

// A line held by a capture; its texts stay with the compiler until the next capture begins.
struct CapturedLine : assembler::GeneratedLine {
    bool hasLiteral() const { return op == LineOp::PushStr; }
    bool is(LineOp o) const { return op == o; }
    const assembler::GeneratedLine& view() const { return *this; }
};

}  // namespace orvitex
