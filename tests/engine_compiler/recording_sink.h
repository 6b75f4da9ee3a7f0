// A listing sink for compiler tests: records the lines it is given and serves a small symbol table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compiler/listing_sink.h"
#include "core/engine_string.h"

namespace orvitex::test {

// Rendered text for each assembled line goes into lines. literals is filled in step, so the two
// stay index-aligned. Lookups are answered from maps that the declare helpers fill.
class RecordingSink : public ListingSink {
public:
    // Records the line's text as the listing would show it.
    std::int32_t assembleLine(const assembler::GeneratedLine& line) override {
        // lines.size() + 1 is the 1-based number of the line being offered. With refuse = 5 and
        // refuseAt = 3, the third call returns 5 and records nothing. Since the size then stays at
        // 2, every later call is refused too, until refuse is cleared.
        if (refuse != 0 && lines.size() + 1 == refuseAt) return refuse;
        std::u16string text;
        assembler::renderLine(line, text);
        lines.push_back(utf16ToUtf8(text));
        // Only a string-push line records its literal. Every other line records nullopt, so
        // literals[i] always describes lines[i].
        const bool literal = line.op == assembler::LineOp::PushStr;
        literals.push_back(literal ? std::optional<std::string>(utf16ToUtf8(line.literal)) : std::nullopt);
        return 0;
    }
    bool inFunction() const override { return insideFunction; }
    std::int32_t currentFunctionResultType() const override { return resultType; }
    std::optional<VariableInfo> findLocal(std::u16string_view name) const override {
        return find(locals, name);
    }
    std::optional<VariableInfo> findGlobal(std::u16string_view name) const override {
        return find(globals, name);
    }
    // The LabelInfo is rebuilt on each lookup. isFunction is always true, and argumentCount comes
    // from the size of argumentTypes. An unknown name gives nullopt, which leaves a call token
    // without a label.
    std::optional<LabelInfo> findLabel(std::u16string_view name) const override {
        auto it = labels.find(std::u16string(name));
        if (it == labels.end()) return std::nullopt;
        const Label& label = it->second;
        LabelInfo info;
        info.dllName = label.dllName;
        info.exportedName = label.exportedName;
        info.convention = label.convention;
        info.isFunction = true;
        info.resultType = label.resultType;
        info.argumentCount = static_cast<std::int32_t>(label.argumentTypes.size());
        info.argumentTypes = label.argumentTypes;
        return info;
    }

    // Declares a global the way "$var name_v type" would.
    void declareGlobal(const std::string& name, std::int32_t type) {
        // The address is ten times the number of globals already declared, counted before the new
        // entry is added. New names get 0, 10, 20 and so on. The "_v" suffix matches the form the
        // lexer looks up.
        globals[utf8ToUtf16(name + "_v")] = VariableInfo{static_cast<std::int32_t>(globals.size()) * 10, type};
    }
    void declareLocal(const std::string& name, std::int32_t type) {
        // Locals are numbered on their own, also starting from 0.
        locals[utf8ToUtf16(name + "_v")] = VariableInfo{static_cast<std::int32_t>(locals.size()) * 10, type};
    }
    // Label keys carry no "_v" suffix, matching the call token's text. Declaring the same name
    // again replaces the earlier label.
    void declareFunction(const std::string& name, std::int32_t result, std::vector<std::uint16_t> arguments) {
        Label label;
        label.resultType = result;
        label.argumentTypes = std::move(arguments);
        labels[utf8ToUtf16(name)] = std::move(label);
    }
    void declareDll(const std::string& name, const std::string& dll, const std::string& exported,
                     std::int32_t convention, std::vector<std::uint16_t> arguments) {
        // A DLL function always returns VtInteger. Its DLL fields are then set on the label that
        // was just stored.
        declareFunction(name, VtInteger, std::move(arguments));
        Label& label = labels[utf8ToUtf16(name)];
        label.dllName = utf8ToUtf16(dll);
        label.exportedName = utf8ToUtf16(exported);
        label.convention = convention;
    }

    std::vector<std::string> lines;
    std::vector<std::optional<std::string>> literals;
    bool insideFunction = false;
    std::int32_t resultType = 0;
    std::map<std::u16string, VariableInfo> globals;
    std::map<std::u16string, VariableInfo> locals;
    // A declared script or DLL function (a DLL one has a DLL name).
    struct Label {
        std::u16string dllName;
        std::u16string exportedName;
        std::int32_t convention = 0;
        std::int32_t resultType = 0;
        std::vector<std::uint16_t> argumentTypes;
    };
    std::map<std::u16string, Label> labels;
    // When set, the refuseAt-th line (1-based) is refused with this code.
    std::int32_t refuse = 0;
    std::size_t refuseAt = 0;

private:
    // Returns a copy of the stored info. A name that is not in the map gives nullopt, which leaves
    // the token's variable empty.
    static std::optional<VariableInfo> find(const std::map<std::u16string, VariableInfo>& map,
                                            std::u16string_view name) {
        auto it = map.find(std::u16string(name));
        if (it == map.end()) return std::nullopt;
        return it->second;
    }
};

}  // namespace orvitex::test
