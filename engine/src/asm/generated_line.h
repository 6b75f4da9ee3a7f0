// Listing lines the compilers generate, in decoded form: the mnemonic with its operand resolved (a number
// kept as a number, a variable with its slot as the compiler found it, a made label as an id), so the
// assembler emits them without reading text or looking names up. Each form renders to the exact text the
// assembler's text entry would be given for it, which is what the listing file shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvitex::assembler {

struct LabelEntry;

// Operand shapes, as rendered: Plain "!add"; Name head + name ("!pushvar x_v", "!bra ?If_1", ".If_1");
// Number head + decimal ("!pushint 5"); Type head + type name ("!ctype integer"); NameNumber head + name
// + " " + decimal ("!incvar i_v 1"); Literal "!pushstr" and the quoted string.
enum class LineForm : std::uint8_t { Text, Plain, Name, Number, Type, NameNumber, Literal };

#define ORVITEX_LINE_OPS(X)                                                                              \
    X(Text, Text, u"")                                                                                   \
    X(PushEax, Plain, u"!pusheax") X(PopEax, Plain, u"!popeax") X(PushIdx, Plain, u"!pushidx")           \
    X(LoadIdxIndirect, Plain, u"![idx]idx") X(Dup, Plain, u"!dup") X(Neg, Plain, u"!neg")                \
    X(Add, Plain, u"!add") X(Sub, Plain, u"!sub") X(Mul, Plain, u"!mul") X(Div, Plain, u"!div")          \
    X(DivR, Plain, u"!divr") X(IntAdd, Plain, u"!int_add") X(IntSub, Plain, u"!int_sub")                 \
    X(IntMul, Plain, u"!int_mul") X(IntDiv, Plain, u"!int_div") X(IntDivR, Plain, u"!int_divr")          \
    X(Equ, Plain, u"!equ") X(Lt, Plain, u"!lt") X(Lte, Plain, u"!lte") X(Gte, Plain, u"!gte")            \
    X(Gt, Plain, u"!gt") X(Neq, Plain, u"!neq") X(IntEqu, Plain, u"!int_equ") X(IntLt, Plain, u"!int_lt") \
    X(IntLte, Plain, u"!int_lte") X(IntGte, Plain, u"!int_gte") X(IntGt, Plain, u"!int_gt")              \
    X(IntNeq, Plain, u"!int_neq") X(And, Plain, u"!and") X(Or, Plain, u"!or") X(Xor, Plain, u"!xor")     \
    X(Con, Plain, u"!con") X(Ret, Plain, u"!ret") X(EndFunction, Plain, u"!endfunction")                 \
    X(PushVar, Name, u"!pushvar ") X(PopVar, Name, u"!popvar ") X(CopyVarToIdx, Name, u"!copyvartoidx ") \
    X(PushThrough, Name, u"!push *") X(PopThrough, Name, u"!pop *") X(PushAddress, Name, u"!pushint @")  \
    X(PushLabel, Name, u"!pushint ?") X(Bra, Name, u"!bra ?") X(Bnz, Name, u"!bnz ?")                   \
    X(Bze, Name, u"!bze ?") X(Call, Name, u"!call ?") X(Label, Name, u".") X(CallRtName, Name, u"!callrt ") \
    X(PushInt, Number, u"!pushint ") X(Pop, Number, u"!pop ") X(Inc, Number, u"!inc ")                  \
    X(CallRtNumber, Number, u"!callrt ") X(CType, Type, u"!ctype ") X(IncVar, NameNumber, u"!incvar ")  \
    X(PushStr, Literal, u"!pushstr ")

enum class LineOp : std::uint8_t {
#define ORVITEX_LINE_OP(op, form, head) op,
    ORVITEX_LINE_OPS(ORVITEX_LINE_OP)
#undef ORVITEX_LINE_OP
};

// The variable of a line's name operand as the compiler found it in the assembler's tables, with the
// tables' state then (their sizes, the function count, whether inside a function). Until that state
// changes, the assembler's own lookup would find the same, so it takes this one instead.
struct VariableHint {
    std::uint32_t globals = 0;
    std::uint32_t locals = 0;
    std::uint32_t function = 0;
    std::int32_t slotOffset = 0;
    std::uint16_t type = 0;
    std::uint8_t scope = 0;  // 0 none, 1 a local, 2 a global
    bool inFunction = false;
};

// The stems of the labels the compiler makes for its blocks, as the listing names them.
enum class LabelStem : std::uint8_t { If, For, Next, While, Wend, Repeat, Until, Select, EndSelect, SkipFunction };

// A label the compiler made: an id of the compile (0, 1, ...) that the assembler resolves without a name,
// and the parts of its name ("If_3", "Select_2_1"), which only the listing and the text entry spell out.
struct GeneratedLabel {
    std::int32_t id = -1;  // -1: the line names its label by `text` instead
    LabelStem stem = LabelStem::If;
    std::int32_t block = 0;
    std::int32_t n = -1;  // the second number, -1 for none
};

// A decoded line as the assembler takes it; the views must stay valid while it is assembled.
struct GeneratedLine {
    LineOp op = LineOp::Text;
    std::u16string_view text;  // LineOp::Text: the whole line; otherwise the name operand
    // The numeric operand; a type code for CType; for CallRtName the run-time function's id plus one when
    // the compiler resolved the name (0: the assembler looks it up).
    std::int64_t number = 0;
    std::u16string_view literal;  // PushStr: the string
    VariableHint variable{};   // the variable a name operand names, when the compiler looked it up
    GeneratedLabel label{};    // Bra, Bnz, Bze, Label: a label the compiler made (then `text` is empty)
    LabelEntry* callee = nullptr;  // Call: the function's entry, when the compiler resolved the name
};

// Appends a made label's name ("If_3") to out.
void appendLabelName(const GeneratedLabel& label, std::u16string& out);

inline constexpr LineForm kLineForms[] = {
#define ORVITEX_LINE_OP(op, form, head) LineForm::form,
    ORVITEX_LINE_OPS(ORVITEX_LINE_OP)
#undef ORVITEX_LINE_OP
};

inline LineForm lineForm(LineOp op) { return kLineForms[std::size_t(op)]; }

// Appends the line's text, as the listing shows it, to out.
void renderLine(const GeneratedLine& line, std::u16string& out);

}  // namespace orvitex::assembler
