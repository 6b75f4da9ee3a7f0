// A statement line: lexed, recognised by its first token and handed to its statement; labels, Goto and the
// end of a compilation.
#include <new>

#include "asm/script_assembler.h"
#include "core/engine_string.h"
#include "dll/import_statements.h"
#include "statements/statement_set.h"

namespace orvitex::statements {

// Fields initialise in declaration order (m_assembler, m_sink, m_compiler), which matches this
// list, so the sink is built before the compiler takes it; moving m_compiler above m_sink in the
// header would hand it an unbuilt sink.
StatementSet::StatementSet(assembler::ScriptAssembler& assembler)
    : m_assembler(assembler), m_sink(assembler), m_compiler(m_sink) {}

bool StatementSet::debugInfo() const { return m_assembler.state().debugInfo(); }

void StatementSet::removePositionInstruction() {
    if (!debugInfo()) return;
    assembler::ByteStream& code = m_assembler.state().code;
    const std::size_t position = code.position();
    // Only the last instruction written is cut. The stream must be at its end and hold at least
    // one instruction past the header: with a header of H bytes and position H + kInstructionSize
    // it shrinks back to H, while at position H, or after the stream was moved back, nothing is
    // cut.
    if (position < assembler::kHeaderSize + assembler::kInstructionSize || position != code.size()) return;
    code.truncate(position - assembler::kInstructionSize);
}

BlockRecord* StatementSet::innermostOf(BlockKind kind) {
    BlockRecord* block = m_compiler.innermostBlock();
    return block != nullptr && block->kind == kind ? block : nullptr;
}

int32_t StatementSet::captureExpression(int32_t from, int32_t* outClass, int32_t wantedType,
                                        std::u16string_view endWord, std::size_t held) {
    m_compiler.setCurrentIndex(from);
    m_compiler.beginCapture(held);
    int32_t rc = m_compiler.compileExpression(outClass, wantedType, endWord);
    // endCapture runs even when the expression failed, so a capture never stays open into the next
    // statement; a compile error takes precedence over the flush result.
    const int32_t flushed = m_compiler.endCapture();
    return rc != 0 ? rc : flushed;
}

int32_t StatementSet::compileStatement(std::u16string_view line) {
    int32_t rc = m_compiler.lexLine(line);
    if (rc != 0) return rc;
    // A line that lexes to no tokens makes no code and leaves the Select state alone, so such
    // lines may stand between Select and its first Case.
    if (tokenCount() == 0) return 0;
    const LexToken& first = token(0);

    // Inside an import block every line belongs to the block; none of them makes code.
    if (innermostOf(BlockKind::DyLibImport) != nullptr) {
        removePositionInstruction();
        // The block's first word keeps its case, so its end word arrives as a variable "EndDyLibImport_v".
        const std::u16string word = toLowerAscii(first.text);
        // The first test takes any token but a string literal whose lower-case text matches,
        // whatever kind the lexer gave it; every other line goes to the declaration compiler.
        if ((first.kind != TokenKind::String && word == u"enddylibimport") ||
            (first.kind == TokenKind::Variable && word == u"enddylibimport_v"))
            return dll::compileEndDyLibImport(m_compiler);
        // Declared names are lower case, so they never meet a made label's name.
        return dll::compileDllDeclaration(m_compiler, m_assembler.labels());
    }

    // A Select line sets the flag and the next line with tokens clears it; that line must be Case,
    // Default or EndSelect, so anything else, a second Select included, fails with ErrSelectBody.
    if (m_compiler.afterSelect()) {
        if (!(first.isKeyword(Keyword::Case) || first.isKeyword(Keyword::Default) ||
              first.isKeyword(Keyword::EndSelect)))
            return ErrSelectBody;
        m_compiler.setAfterSelect(false);
    } else if (first.isKeyword(Keyword::Select)) {
        m_compiler.setAfterSelect(true);
    }

    rc = dispatch(first);
    // A negation still pending goes out with the statement.
    const int32_t flushed = m_compiler.negationPending() ? emit(std::u16string_view()) : 0;
    // The pending negation is flushed even when the statement failed; the statement's own error
    // wins over the flush's.
    return rc != 0 ? rc : flushed;
}

int32_t StatementSet::dispatch(const LexToken& first) {
    // Keywords with no case here fall through to the shape tests below, as do all other first
    // tokens.
    if (first.kind == TokenKind::Keyword) {
        switch (first.keyword) {
        case Keyword::If: return compileIf();
        case Keyword::Else: return compileElse();
        case Keyword::EndIf: return compileEndIf();
        case Keyword::For: return compileFor();
        case Keyword::Next: return compileNext();
        case Keyword::While: return compileWhile();
        case Keyword::Wend: return compileWend();
        case Keyword::Repeat: return compileRepeat();
        case Keyword::Until: return compileUntil();
        case Keyword::Select: return compileSelect();
        case Keyword::Case: return compileCase();
        case Keyword::Default: return compileDefault();
        case Keyword::EndSelect: return compileEndSelect();
        case Keyword::Break: return compileBreak();
        case Keyword::Goto: return compileGoto();
        case Keyword::Function: return compileFunction(false);
        case Keyword::DeclareFunction: return compileFunction(true);
        case Keyword::EndFunction: return compileEndFunction();
        case Keyword::Return: return compileReturn();
        case Keyword::Dim: return compileDim();
        case Keyword::Let: return compileLet(false);
        case Keyword::Define: return compileDefine(false);
        case Keyword::DyLibImport:
        case Keyword::DyLibImportC:
            removePositionInstruction();
            return dll::compileDyLibImport(m_compiler, first.keyword == Keyword::DyLibImport ? 0 : 1);
        case Keyword::CreateImportFile:
            removePositionInstruction();
            return dll::compileCreateImportFile(m_compiler, m_assembler.labels(), false);
        case Keyword::Import:
            removePositionInstruction();
            return dll::compileImport(m_compiler, m_assembler.labelsByName());
        case Keyword::IncludeSourceFile: return compileDirective(u"$includesourcefile ");
        case Keyword::IncludePath: return compileDirective(u"$includepath ");
        case Keyword::Link: return compileDirective(u"$link ");
        case Keyword::LinkPath: return compileDirective(u"$linkpath ");
        default: break;
        }
    }
    const int32_t count = tokenCount();
    // compileStatement has already returned on a line with no tokens, so count - 1 is a valid
    // index; the trailing ':' is tested before the first token's kind, so a variable followed by
    // ':' becomes a label.
    if (token(count - 1).isOperator(u':')) return compileLabel();
    if (first.kind == TokenKind::Variable) return compileCommandStatement();
    // A leading '*' selects the direct form of Let and a leading constant the direct form of
    // Define; any other line compiles as a call.
    if (first.isOperator(u'*')) return compileLet(true);
    if (first.kind == TokenKind::Constant) return compileDefine(true);
    return compileCallStatement();
}

// ---- labels and Goto ----------------------------------------------------------------------------------------

namespace {

// Replaces the two-character suffix of a variable token's text, so "loop_v" gives "loop_l"; both
// callers pass only Variable tokens.
std::u16string labelName(const LexToken& variable) {
    // A variable token's text is the name with "_v".
    std::u16string name(variable.text.substr(0, variable.text.size() - 2));
    return name += u"_l";
}

}  // namespace

int32_t StatementSet::compileLabel() {
    const LexToken& name = token(0);
    // A label line is exactly the name and ':'; a keyword as the name gets its own error.
    if (tokenCount() != 2) return ErrSyntax;
    if (name.kind == TokenKind::Keyword) return ErrKeywordAsName;
    if (name.kind != TokenKind::Variable) return ErrSyntax;
    const std::u16string label = labelName(name);
    const int32_t rc = m_compiler.emitLine(LineOp::Label, label);
    if (rc != 0) return rc;
    if (debugInfo()) {
        // The label designates the line's debug position instruction.
        auto found = m_assembler.labels().find(label);
        // The offset is lowered only when it is at least one instruction, so it never becomes
        // negative.
        if (found != m_assembler.labels().end() && found->second.codeOffset >= int32_t(assembler::kInstructionSize))
            found->second.codeOffset -= int32_t(assembler::kInstructionSize);
    }
    // The function number is kept for checkGotoTargets; a label defined twice keeps the later
    // site.
    m_labels[label] = LabelSite{m_assembler.currentFunctionNumber()};
    return 0;
}

int32_t StatementSet::compileGoto() {
    if (tokenCount() != 2 || token(1).kind != TokenKind::Variable) return ErrSyntax;
    const std::u16string label = labelName(token(1));
    const int32_t rc = m_compiler.emitLine(LineOp::Bra, label);
    if (rc != 0) return rc;
    assembler::CompileState& state = m_assembler.state();
    const assembler::SourceRecord* source = state.currentSource();
    // Line, text and file are copied now because checkGotoTargets runs at finish, when the current
    // line is gone; without a source record the line is 0 and the file empty.
    m_gotos.push_back(GotoSite{label, m_assembler.currentFunctionNumber(), source ? source->lineNumber : 0,
                               std::u16string(state.lineText), source ? source->fileName : std::u16string()});
    return 0;
}

int32_t StatementSet::checkGotoTargets() {
    for (const GotoSite& site : m_gotos) {
        auto found = m_labels.find(site.label);
        // A label that compileLabel never recorded is skipped; only a label recorded in a
        // different function from the Goto fails, and the first such Goto in source order sets the
        // error and ends the scan.
        if (found == m_labels.end() || found->second.function == site.function) continue;
        m_assembler.state().error = assembler::ErrorRecord{ErrUndefinedLabel, site.line, site.lineText, site.file};
        return ErrUndefinedLabel;
    }
    return 0;
}

// ---- end of the compilation -----------------------------------------------------------------------------

int32_t StatementSet::finish(int32_t result) {
    // An earlier failure is passed back untouched; the checks below run only on a compile that has
    // succeeded so far.
    if (result != 0) return result;
    assembler::CompileState& state = m_assembler.state();
    state.error = assembler::ErrorRecord{};
    if (!m_compiler.blocks().empty()) {
        // An open block fails with only the code set: the record carries no line.
        state.error.code = ErrBlockOpen;
        return ErrBlockOpen;
    }
    // A negation still pending is assembled.
    if (const int32_t rc = emit(std::u16string_view()); rc != 0) {
        state.error.code = rc;
        return rc;
    }
    if (const int32_t rc = checkGotoTargets(); rc != 0) return rc;
    // The import file describes a finished compilation only: when the end of the image would fail, the
    // driver reports it and no file is written.
    if (!imageWillFinish()) return 0;
    if (const int32_t rc = dll::compileCreateImportFile(m_compiler, m_assembler.labels(), true); rc != 0) {
        state.error.code = rc;
        return rc;
    }
    return 0;
}

bool StatementSet::imageWillFinish() {
    if (m_assembler.inFunction() || m_assembler.state().code.failed()) return false;
    for (const auto& [name, label] : m_assembler.labels())
        if (label.codeOffset == -1 && label.hasFirstReference) return false;
    return true;
}

}  // namespace orvitex::statements

namespace orvitex::assembler {

std::unique_ptr<StatementHandler> newStatementHandler(ScriptAssembler& assembler) {
    try {
        return std::make_unique<statements::StatementSet>(assembler);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace orvitex::assembler
