// DyLibImport blocks, their declaration lines, CreateImportFile and Import.
#include "dll/import_statements.h"

#include <string>

#include "asm/script_assembler.h"
#include "compiler/statement_compiler.h"
#include "core/engine_string.h"
#include "orvitex.h"

namespace orvitex::dll {
namespace {

// A declaration names at most this many parameters.
constexpr std::int32_t kMaxDeclaredParameters = 10;

// The word as written in the line: variables carry the "_v" the lexer appended to their names.
std::u16string_view wordOf(const LexToken& t) {
    std::u16string_view text = t.text;
    if (t.kind == TokenKind::Variable && text.size() > 2 && text.substr(text.size() - 2) == u"_v")
        text.remove_suffix(2);
    return text;
}

bool isWord(const LexToken& t) { return t.kind != TokenKind::Operator && t.kind != TokenKind::String; }

// The constant text after the statement's keyword; ErrSyntax when there is none or it is empty.
std::int32_t statementText(StatementCompiler& compiler, std::u16string& text) {
    // With fewer than two tokens there is only the keyword and no text, so ErrSyntax comes back
    // before compileConstantString runs.
    if (compiler.tokenCount() < 2) return ErrSyntax;
    if (std::int32_t rc = compiler.compileConstantString(text); rc != 0) return rc;
    return text.empty() ? ErrSyntax : 0;
}

// The parameter groups from token 2 up to and including ")"; appends one type word per group.
std::int32_t readParameters(const StatementCompiler& compiler, std::int32_t& k, std::u16string& line) {
    const std::int32_t n = compiler.tokenCount();
    // A ")" right after "(" is an empty parameter list: k steps past it and nothing is added to
    // the line.
    if (k < n && compiler.token(k).isOperator(u')')) {
        ++k;
        return 0;
    }
    std::int32_t groups = 0;
    for (;;) {
        // Each group is exactly three tokens: a word, the keyword "As" and a type word. The k + 2
        // >= n test rejects a group cut short by the end of the line.
        if (k + 2 >= n || !isWord(compiler.token(k)) || !compiler.token(k + 1).isKeyword(u"as") ||
            !isWord(compiler.token(k + 2)))
            return ErrBadFunctionDeclaration;
        // The count rises before anything is appended, so ten groups pass and the eleventh fails
        // with ErrTooManyParameters.
        if (++groups > kMaxDeclaredParameters) return ErrTooManyParameters;
        // Only the type word goes into the line and parameter names are dropped. For example, "(a
        // As integer, b As string)" appends " integer string".
        line += u' ';
        line += wordOf(compiler.token(k + 2));
        k += 3;
        // If the line ends right after a type word, the closing ")" is missing.
        if (k >= n) return ErrBadFunctionDeclaration;
        if (compiler.token(k).isOperator(u')')) {
            ++k;
            return 0;
        }
        if (!compiler.token(k).isOperator(u',')) return ErrBadFunctionDeclaration;
        ++k;
    }
}

}  // namespace

// The text is checked before the block is pushed, so a missing or empty library name leaves the
// block stack unchanged. Every declaration inside the block later reads the name and convention
// stored here.
std::int32_t compileDyLibImport(StatementCompiler& compiler, std::int32_t convention) {
    std::u16string library;
    if (std::int32_t rc = statementText(compiler, library); rc != 0) return rc;
    if (std::int32_t rc = compiler.pushBlock(BlockKind::DyLibImport); rc != 0) return rc;
    BlockRecord* block = compiler.innermostBlock();
    block->name = std::move(library);
    block->flag = convention;
    return 0;
}

std::int32_t compileDllDeclaration(StatementCompiler& compiler, LabelMap& labels) {
    const BlockRecord* block = compiler.innermostBlock();
    if (block == nullptr || block->kind != BlockKind::DyLibImport) return ErrSyntax;
    const std::int32_t n = compiler.tokenCount();
    // A line with no tokens inside the block is accepted and emits nothing.
    if (n == 0) return 0;
    // The block's first words keep their case, so its end arrives as a word like any name.
    const std::u16string_view written = wordOf(compiler.token(0));
    if (isWord(compiler.token(0)) && toLowerAscii(written) == u"enddylibimport")
        return compileEndDyLibImport(compiler);
    // The shortest declaration is a name, "(" and ")".
    if (n < 3) return ErrBadFunctionDeclaration;
    // The label is the lowercase name, while the exported symbol below defaults to the name as
    // written. So "MsgBox()" is stored as "msgbox" but exported as "MsgBox".
    const std::u16string name = toLowerAscii(written);
    std::u16string line = u"!declarefunction " + name;
    if (!compiler.token(1).isOperator(u'(')) return ErrBadFunctionDeclaration;

    std::int32_t k = 2;
    if (std::int32_t rc = readParameters(compiler, k, line); rc != 0) return rc;
    if (k < n && compiler.token(k).isKeyword(u"as")) {
        if (k + 1 >= n) return ErrBadFunctionDeclaration;
        const std::u16string_view result = wordOf(compiler.token(k + 1));
        // The result word is compared as written, so only "empty" and "integer" pass. It is
        // appended in parentheses, for example "!declarefunction beep integer (integer)".
        if (!isWord(compiler.token(k + 1)) || (result != u"empty" && result != u"integer")) return ErrResultType;
        line += u" (";
        line += result;
        line += u')';
        k += 2;
    }
    std::u16string exported(written);
    if (k < n) {
        // Whatever is left must be exactly two final tokens: the keyword "alias" and a string
        // token. Any other leftover fails.
        if (k + 2 != n || !compiler.token(k).isKeyword(u"alias") || compiler.token(k + 1).kind != TokenKind::String)
            return ErrBadFunctionDeclaration;
        exported = compiler.token(k + 1).text;
    }
    if (exported.empty()) return ErrBadFunctionDeclaration;
    // The duplicate test comes after the whole line has parsed and before anything is emitted, so
    // a rejected duplicate leaves no listing line.
    if (labels.count(name) != 0) return ErrAlreadyDefined;

    // The listing line goes out first. completeDllDeclaration then gets the label, the block's
    // library, the exported name and the block's convention.
    if (std::int32_t rc = compiler.emitListingLine(line); rc != 0) return rc;
    return completeDllDeclaration(labels, name, block->name, exported, block->flag);
}

std::int32_t compileEndDyLibImport(StatementCompiler& compiler) {
    // "EndDyLibImport" must stand alone on its line.
    if (compiler.tokenCount() != 1) return ErrSyntax;
    const BlockRecord* block = compiler.innermostBlock();
    // When no block is open, or the innermost block is of another kind, nothing is popped.
    if (block == nullptr || block->kind != BlockKind::DyLibImport) return ErrUnmatchedBlockEnd;
    compiler.popBlock();
    return 0;
}

std::int32_t compileCreateImportFile(StatementCompiler& compiler, const LabelMap& labels, bool write) {
    if (write) {
        // If no path was recorded, the write pass does nothing and succeeds.
        if (compiler.importFilePath().empty()) return 0;
        return writeDefinitions(compiler.importFilePath(), compiler, labels);
    }
    std::u16string path;
    if (std::int32_t rc = statementText(compiler, path); rc != 0) return rc;
    compiler.setImportFilePath(std::move(path));
    return 0;
}

std::int32_t compileImport(StatementCompiler& compiler, LabelMap& labels) {
    std::u16string path;
    if (std::int32_t rc = statementText(compiler, path); rc != 0) return rc;
    return importDefinitions(path, compiler, labels);
}

}  // namespace orvitex::dll
