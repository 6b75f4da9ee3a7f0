// The statement compiler of one compilation: its state (token table, type stack, constants, blocks, the
// emission channel with negation deferral and line capture), the lexer and the expression compiler.
// The statements themselves build on these entry points.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "asm/script_assembler.h"
#include "asm/text_pool.h"
#include "compiler/compiler_types.h"
#include "compiler/listing_sink.h"
#include "core/keywords.h"
#include "core/fixed_stack.h"
#include "core/value.h"

namespace orvitex {

// A line holds at most this many tokens; the table is a fixed part of the compiler.
constexpr std::int32_t kMaxTokens = 1024;
// Token slots made with the compiler: as many as most lines hold (a slot is large; longer lines grow the table).
constexpr std::size_t kTokensReserved = 16;
// Depth of the type stack: one entry per value an expression's code has pushed and not yet used.
constexpr std::int32_t kTypeStackDepth = 1024;
// Lines one capture can hold: a captured expression may produce more lines than it has tokens.
constexpr std::int32_t kMaxCapturedLines = 1024;
// Capture slots made with the first capture; longer captures grow the buffer.
constexpr std::size_t kCapturedLinesReserved = 32;

// One operand handed up the precedence levels: either code (its class is on the type stack) or a constant
// not yet emitted (constant.type != 0), with a negation still to apply.
struct Operand {
    bool negate = false;
    ValueRecord constant{};

    bool isConstant() const { return recordType(&constant) != VtEmpty; }
};

// The lines that may go to the assembler without the emission's full way: all but a negation (which is
// deferred), a text line and a string push (which go through the sink).
inline constexpr auto kStraightLines = [] {
    std::array<bool, std::size(assembler::kLineForms)> straight{};
    straight.fill(true);
    for (const LineOp op : {LineOp::Neg, LineOp::Text, LineOp::PushStr}) straight[std::size_t(op)] = false;
    return straight;
}();

class StatementCompiler {
public:
    // The sink is not owned and must outlive the compiler. Fills the constants map.
    explicit StatementCompiler(ListingSink& sink);
    StatementCompiler(const StatementCompiler&) = delete;
    StatementCompiler& operator=(const StatementCompiler&) = delete;

    // ---- lexer ----

    // Splits and classifies one source line into the token table. 0, ErrTooManyTokens, ErrStringExpected,
    // ErrSyntax or ErrInvalidIdentifier; after a failure the table must not be used.
    std::int32_t lexLine(std::u16string_view line);

    std::int32_t tokenCount() const { return m_tokenCount; }
    // A text made while the line compiles (a token's new text), kept until the next line is lexed.
    std::u16string_view keepLineText(std::u16string_view text) { return m_lineTexts.keep(text); }
    LexToken& token(std::int32_t i) { return m_tokens[static_cast<std::size_t>(i)]; }
    const LexToken& token(std::int32_t i) const { return m_tokens[static_cast<std::size_t>(i)]; }
    // The token at the current index, or null past the end.
    const LexToken* current() const {
        // One comparison: a negative index is a large unsigned one.
        return static_cast<std::uint32_t>(m_current) < static_cast<std::uint32_t>(m_tokenCount)
                   ? &m_tokens[static_cast<std::size_t>(m_current)]
                   : nullptr;
    }
    std::int32_t currentIndex() const { return m_current; }
    void setCurrentIndex(std::int32_t i) { m_current = i; }

    // ---- emission ----

    // The one way lines leave the compilers. A negation ("!neg", decoded or as text) toggles a pending
    // negation; any other line first emits a pending one; an empty text only flushes it. While capturing,
    // lines go to the line buffer (ErrTooManyTokens when it is full), else to the assembler. 0 or the
    // assembler's code.
    std::int32_t emitListingLine(const assembler::GeneratedLine& line) {
        // Most lines: nothing pending, nothing kept, straight to the assembler (a capture that keeps no
        // line counts it and holds back its error, as deliver() does).
        if (kStraightLines[std::size_t(line.op)] && m_direct != nullptr && !m_pendingNegation) {
            if (!m_capturing) return m_direct->assembleGenerated(line);
            if (m_captureHeld == 0 && m_capturedCount < static_cast<std::size_t>(kMaxCapturedLines)) {
                ++m_capturedCount;
                ++m_capturePassed;
                if (m_deferredError == 0) m_deferredError = m_direct->assembleGenerated(line);
                return 0;
            }
        }
        return emitPendingLine(line);
    }
    std::int32_t emitListingLine(std::u16string_view text);
    // A decoded line: without operand, with a name, with a number, or with both.
    std::int32_t emitLine(LineOp op) { return emitListingLine(assembler::GeneratedLine{op, {}, 0, {}}); }
    std::int32_t emitLine(LineOp op, std::u16string_view name) {
        return emitListingLine(assembler::GeneratedLine{op, name, 0, {}});
    }
    // A line naming a variable the lexer has looked up.
    std::int32_t emitLine(LineOp op, std::u16string_view name, const std::optional<VariableInfo>& variable) {
        return emitListingLine(
            assembler::GeneratedLine{op, name, 0, {}, variable ? variable->hint : assembler::VariableHint{}});
    }
    std::int32_t emitLine(LineOp op, std::int64_t number) {
        return emitListingLine(assembler::GeneratedLine{op, {}, number, {}});
    }
    std::int32_t emitLine(LineOp op, std::u16string_view name, std::int64_t number,
                          const assembler::VariableHint& variable = {}) {
        return emitListingLine(assembler::GeneratedLine{op, name, number, {}, variable});
    }
    // A branch to, or the definition of, a label the compiler made.
    std::int32_t emitLine(LineOp op, const assembler::GeneratedLabel& label) {
        assembler::GeneratedLine line{op, {}, 0, {}};
        line.label = label;
        return emitListingLine(line);
    }
    // A new label of this compile, named by the stem, the block's id and a second number (-1: none).
    assembler::GeneratedLabel newLabel(assembler::LabelStem stem, std::int32_t block, std::int32_t n = -1) {
        return assembler::GeneratedLabel{m_labelCount++, stem, block, n};
    }
    // "!call ?name" of a script function, with the assembler's entry of it when the sink has one.
    std::int32_t emitCall(std::u16string_view name, assembler::LabelEntry* entry) {
        assembler::GeneratedLine line{LineOp::Call, name, 0, {}};
        line.callee = entry;
        return emitListingLine(line);
    }
    // "!callrt name" of a run-time function of fixed argument count, its id resolved (the listing shows the
    // name in lower case).
    std::int32_t emitCallRuntime(std::u16string_view name, std::uint32_t id);
    // A string push, carrying the string beside the line.
    std::int32_t emitPushString(std::u16string_view text) {
        return emitListingLine(assembler::GeneratedLine{LineOp::PushStr, {}, 0, text});
    }

    // Capture: begin empties the buffer and diverts lines into it; end flushes a pending negation into it
    // and stops diverting. The buffered lines stay until the next begin.
    // With `held`, a capture that may pass its lines on keeps only the last `held` of them (none with 0)
    // when the lines can go straight to the assembler: each older one is assembled as the next arrives,
    // and the first error doing so waits in deferredError() (a statement reports its own errors first, as
    // a full capture that never assembled such lines would). Otherwise every line is kept.
    void beginCapture(std::size_t held = kKeepAll);
    std::int32_t endCapture();
    bool capturing() const { return m_capturing; }
    // The lines kept, the last ones of the capture.
    std::span<const CapturedLine> capturedLines() const {
        return {m_captured.data() + m_capturePassed, m_capturedCount - m_capturePassed};
    }
    // How many lines came before the kept ones (passed on), and the first error assembling them.
    std::size_t capturePassed() const { return m_capturePassed; }
    std::int32_t deferredError() const { return m_deferredError; }
    // Passes kept lines on, in order, from `first` up to (not including) `last`.
    std::int32_t emitCaptured(std::size_t first, std::size_t last);

    bool negationPending() const { return m_pendingNegation; }

    // ---- blocks ----

    // Appends a block of that kind with the next id and the labels of its kind. 0.
    std::int32_t pushBlock(BlockKind kind);
    // Removes the innermost block: 1, or 0 when none is open.
    std::int32_t popBlock();
    BlockRecord* innermostBlock() { return m_blocks.empty() ? nullptr : &m_blocks.back(); }
    std::vector<BlockRecord>& blocks() { return m_blocks; }

    bool afterSelect() const { return m_afterSelect; }
    void setAfterSelect(bool on) { m_afterSelect = on; }
    const std::u16string& importFilePath() const { return m_importFilePath; }
    void setImportFilePath(std::u16string path) { m_importFilePath = std::move(path); }
    ListingSink& sink() { return m_sink; }

    // ---- constants ----

    // Keys are "#" and the lower-case name. A redefinition with the same type and value (or text) is
    // accepted unchanged; with another, ErrConstantRedefined.
    std::int32_t defineNumericConstant(std::u16string_view key, std::int32_t type, std::int64_t value,
                                       bool exported);
    std::int32_t defineStringConstant(std::u16string_view key, std::u16string_view text, bool exported);
    // Sets a built-in text constant that follows the compilation's state (such as "#includepath").
    void replaceStringConstant(std::u16string_view key, std::u16string_view text);
    // Takes the snapshot of the host's global constants that this compilation sees. Lookups find a constant
    // of the compilation first, then a built-in one (built-ins hide host constants of the same name), then
    // a host constant.
    void initBuiltinConstants();
    const CompileConstant* findConstant(std::u16string_view key) const;
    // The constants this compilation defined or replaced (not the built-in or host ones).
    const ConstantTable& constants() const { return m_constants; }

    // ---- expressions ----

    // Compiles from the current token to the end word (a keyword such as "to") or, with an empty end word,
    // to the end of the line, leaving one value on the machine's stack. outClass (may be null) receives its
    // type class. wantedType is the ValueType the context expects (0: anything).
    std::int32_t compileExpression(std::int32_t* outClass, std::int32_t wantedType, std::u16string_view endWord);
    // One full expression from the current token; leaves the index on the first token not used.
    std::int32_t compileSubExpression(Operand& out, std::int32_t wantedType);
    // Replaces "#" references up to the end word by their values. With outType, also requires a constant
    // expression and reports its type (9 text, else the widest number, currency as 8; 0 for none).
    std::int32_t constantExpressionType(std::u16string_view endWord, std::int32_t* outType);
    // The string literal at the current token joined with the literals that follow it through "+"; the
    // index is left on the last literal joined.
    std::u16string joinStringLiterals();
    // The tokens after the statement's keyword as one constant text.
    std::int32_t compileConstantString(std::u16string& text);
    // Pushes a constant; narrow picks the smallest exact form. Returns the class pushed (0: nothing), or a
    // negative code when the line is refused.
    std::int32_t emitPushConstant(const ValueRecord& constant, bool narrow);

    // Classes of values whose code an expression left on the machine's stack (a constant leaves none).
    std::int32_t typeStackDepth() const { return m_typeStack->fixedStackCount(); }
    void clearTypeStack() { m_typeStack->fixedStackClear(); }

private:
    // The state of one operator level over its run of operands (levels 1 to 5, lowest priority first).
    // Only `start` and `open` have meaning before openLevel(): an expression makes five of them.
    struct LevelRun {
        std::int32_t start;    // the type stack's depth where the run began
        bool open;             // one of the level's operators was seen
        bool pending;          // levels 1-3: a constant waits
        bool negate;           // level 5: the exclusive or of the operands' negations
        bool slashSeen;        // level 5: the first "/" has adapted to the wanted type
        std::int32_t waiting;  // the operator waiting for its right operand (0: none)
        std::int32_t op;       // level 3: the comparison
        ValueRecord constant;  // levels 1-3: the pending constant; 4: the sum; 5: the multiplier
        ValueRecord divisor;   // level 5
    };
    void openLevel(std::int32_t level, LevelRun& run);
    std::int32_t acceptOperand(std::int32_t level, LevelRun& run, Operand& o);
    std::int32_t takeOperator(std::int32_t level, LevelRun& run, std::int32_t wantedType);
    std::int32_t finishLevel(std::int32_t level, LevelRun& run, Operand& out);
    std::int32_t passThroughProduct(LevelRun& run, Operand& o);
    std::int32_t passThroughSum(LevelRun& run, Operand& o);
    template <typename Fold>
    std::int32_t takePendingOperand(LevelRun& run, Operand& o, Fold fold, bool& swapped);
    std::int32_t acceptOrXor(LevelRun& run, Operand& o);
    std::int32_t finishOrXorOrComparison(LevelRun& run, Operand& out);
    std::int32_t acceptAnd(LevelRun& run, Operand& o);
    std::int32_t finishAnd(LevelRun& run, Operand& out);
    std::int32_t acceptComparison(LevelRun& run, Operand& o);
    std::int32_t takeComparison(LevelRun& run);
    std::int32_t acceptSum(LevelRun& run, Operand& o);
    std::int32_t finishSum(LevelRun& run, Operand& out);
    std::int32_t acceptProduct(LevelRun& run, Operand& o);
    std::int32_t takeProductOperator(LevelRun& run, std::int32_t wantedType);
    std::int32_t finishProduct(LevelRun& run, Operand& out);
    std::int32_t compilePrimary(Operand& out, std::int32_t wantedType);
    std::int32_t compilePrefixed();
    std::int32_t compileCall();
    std::int32_t compileArguments(std::int32_t count, const std::uint16_t* types, bool dll, std::int32_t& given);
    std::int32_t tooManyArguments();

    // Type stack.
    std::int32_t pushClass(std::int32_t typeClass);
    std::int32_t popClass();
    std::int32_t topClass() const { return static_cast<std::int32_t>(m_typeStack->fixedStackPeek(kPeekTop)); }
    // Pushes a pending constant and its class.
    std::int32_t pushConstantOperand(const ValueRecord& constant);

    std::int32_t deliver(const assembler::GeneratedLine& line);
    // Keeps a line in the capture buffer's next slot, which exists.
    [[gnu::always_inline]] inline void keepLine(const assembler::GeneratedLine& line);
    // The same when the buffer needs one more slot.
    [[gnu::noinline]] std::int32_t keepGrowing(const assembler::GeneratedLine& line);
    // emitListingLine's full way: the negation toggle and flush, empty lines, capture.
    std::int32_t emitPendingLine(const assembler::GeneratedLine& line);
    // Assembles a line: straight to the assembler where it can, else through the sink.
    std::int32_t pass(const assembler::GeneratedLine& line);
    // One more slot in the token table: false when it holds kMaxTokens.
    bool growTokenTable();

    // What the lexer knows of a lower-case word, found once per compile: whether it is a keyword or an
    // identifier, the run-time function of its name, and the variable it named when the tables last had
    // the state kept beside it.
    // The variable tables' state in two numbers: their sizes, and the function count with whether inside a
    // function.
    struct TableStamp {
        std::uint64_t sizes;
        std::uint64_t function;
        bool operator==(const TableStamp&) const = default;
    };
    static constexpr std::uint64_t kNotLooked = ~std::uint64_t(0);
    static constexpr std::uint64_t kNotKnown = ~std::uint64_t(0) - 1;
    static TableStamp stampOf(const assembler::VariableHint& h) {
        return {h.globals | std::uint64_t(h.locals) << 32, h.function | std::uint64_t(h.inFunction) << 32};
    }
    struct Symbol {
        std::u16string_view name;
        std::uint64_t hash = 0;
        const RuntimeFunctionDescriptor* runtime = nullptr;
        // The variable tables' state at the last lookup (TableStamp; kNotLooked before the first) and the
        // variable found.
        TableStamp tables{kNotLooked, kNotLooked};
        std::int32_t slotOffset = 0;
        std::uint16_t type = 0;
        std::uint8_t scope = 0;  // 0 none found, 1 a local, 2 a global
        Keyword keyword = Keyword::None;
        bool identifier : 1 = false;
        bool runtimeLooked : 1 = false;
    };
    Symbol* findSymbol(std::u16string_view word, std::uint64_t hash);
    Symbol& addSymbol(std::u16string_view word, std::uint64_t hash);
    // What a line's words are looked up against.
    struct LineState {
        bool inFunction = false;
        bool tablesKnown = false;
        assembler::VariableHint tables{};
        TableStamp stamp{kNotKnown, kNotKnown};  // stampOf(tables) when they are known
    };
    // Classifies a word token (lower case, with room for "_v" after its text); callFollows: "(" is next.
    std::int32_t classifyWord(LexToken& t, bool callFollows, const LineState& line, Symbol* known, bool mayBeNumber);

    ListingSink& m_sink;
    assembler::ScriptAssembler* m_direct = nullptr;  // the sink's assembler, when lines may go straight to it
    assembler::CachedVector<LexToken> m_tokens;  // grows up to kMaxTokens slots, as long lines need them
    std::int32_t m_tokenSlots = 0;   // m_tokens.size()
    bool m_lineConstants = false;    // the line has a token of kind Constant
    // The words of the line in lower case, each followed by room for "_v"; the tokens' texts point here.
    std::u16string m_lineBuffer;
    assembler::TextPool m_lineTexts;
    std::deque<LabelInfo> m_lineLabels;  // the labels of the line's script calls
    assembler::CachedVector<Symbol> m_symbols;  // room for as many as the index takes
    struct SymbolSlot {
        std::uint32_t hash = 0;   // the high half of the symbol's hash (the low half picks the slot)
        std::uint32_t index = 0;  // index + 1 into m_symbols; 0 marks an empty slot
    };
    assembler::CachedVector<SymbolSlot> m_symbolIndex;  // a power of two in size, at most half full
    std::size_t m_symbolMask = 0;           // its size - 1; 0 while it is empty
    assembler::TextPool m_symbolNames;
    std::int32_t m_tokenCount = 0;
    bool m_afterSelect = false;
    struct FreeFixedStack {
        void operator()(FixedStack* s) const { s->fixedStackFree(); }
    };
    // kTypeStackDepth entries, made with the compiler; an empty stack peeks and pops kClassNone (0).
    std::unique_ptr<FixedStack, FreeFixedStack> m_typeStack;
    std::int32_t m_current = 0;
    ConstantTable m_constants;
    std::shared_ptr<const ConstantTable> m_hostConstants;  // the host's, as the compile started
    std::vector<BlockRecord> m_blocks;
    std::int32_t m_blockIds = 0;
    std::int32_t m_labelCount = 0;
    bool m_pendingNegation = false;
    bool m_capturing = false;
    // The capture buffer: the first m_capturedCount lines are the captured ones, their texts in
    // m_capturedTexts, which a new capture rewinds.
    static constexpr std::size_t kKeepAll = std::size_t(-1);
    assembler::CachedVector<CapturedLine> m_captured;
    std::size_t m_capturedCount = 0;
    std::size_t m_captureHeld = kKeepAll;
    std::size_t m_capturePassed = 0;
    std::int32_t m_deferredError = 0;
    assembler::TextPool m_capturedTexts;
    // A constant's push line, reused.
    ListingLine m_constantLine;
    std::u16string m_importFilePath;
};

// The folder of the engine's own library file, "/"-separated and ending in "/".
std::u16string engineHomeFolder();

}  // namespace orvitex
