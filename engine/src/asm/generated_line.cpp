// Listing lines the compilers generate, in decoded form, and their text.
#include "asm/generated_line.h"

#include <charconv>

namespace orvitex::assembler {

namespace {

struct LineOpInfo {
    LineForm form;
    std::u16string_view head;
};

// Built from the same X-macro list as LineOp, so indexing by a LineOp value gives that op's form
// and head. Both must come from the one list, or ops would render with the wrong head.
constexpr LineOpInfo kLineOps[] = {
#define ORVITEX_LINE_OP(op, form, head) {LineForm::form, head},
    ORVITEX_LINE_OPS(ORVITEX_LINE_OP)
#undef ORVITEX_LINE_OP
};

// The plain type names, by type code 1-9.
constexpr std::u16string_view kTypeNames[] = {u"",        u"byte",     u"word",  u"character", u"long",
                                              u"integer", u"currency", u"float", u"double",    u"string"};

// 24 chars hold any int64 (at most 20 with the sign). Each ASCII digit is widened to char16_t, so
// -42 appends u"-42".
void appendDecimal(std::u16string& out, std::int64_t value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    for (const char* c = digits; c != end; ++c) out += char16_t(*c);
}

// Indexed by LabelStem, so the order must match that enum.
constexpr std::u16string_view kStems[] = {u"If_",    u"For_",   u"Next_",      u"While_",       u"Wend_",
                                         u"Repeat_", u"Until_", u"Select_", u"endSelect_", u"skipFunction_"};

}  // namespace

// For stem Select, block 2 and n 1 this appends "Select_2_1". With n at -1 the second part is left
// off, as in "If_3".
void appendLabelName(const GeneratedLabel& label, std::u16string& out) {
    out += kStems[std::size_t(label.stem)];
    appendDecimal(out, label.block);
    if (label.n >= 0) {
        out += u'_';
        appendDecimal(out, label.n);
    }
}

void renderLine(const GeneratedLine& line, std::u16string& out) {
    const LineOpInfo& info = kLineOps[std::size_t(line.op)];
    switch (info.form) {
    case LineForm::Text: out += line.text; return;
    case LineForm::Plain: out += info.head; return;
    case LineForm::Name:
        out += info.head;
        // A label id of 0 or more marks a made label, spelled from its parts; Bra with If, block 3
        // renders "!bra ?If_3". Otherwise the name comes from text.
        if (line.label.id >= 0)
            appendLabelName(line.label, out);
        else
            out += line.text;
        return;
    case LineForm::Number:
        out += info.head;
        appendDecimal(out, line.number);
        return;
    case LineForm::Type:
        out += info.head;
        // A type code outside 1-9 leaves only the head, "!ctype ".
        if (line.number >= 1 && line.number <= 9) out += kTypeNames[line.number];
        return;
    case LineForm::NameNumber:
        out += info.head;
        out += line.text;
        out += u' ';
        appendDecimal(out, line.number);
        return;
    // The literal is copied between the quotes unchanged.
    case LineForm::Literal:
        out += info.head;
        out += u'"';
        out += line.literal;
        out += u'"';
        return;
    }
}

}  // namespace orvitex::assembler
