// The statement compiler's state: emission channel, capture, blocks and the constants map.
#include "compiler/statement_compiler.h"

#include <dlfcn.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "asm/script_assembler.h"
#include "core/engine_string.h"
#include "core/global_constants.h"
#include "core/value.h"

namespace orvitex {

std::u16string listingText(const assembler::GeneratedLine& line) {
    std::u16string text;
    assembler::renderLine(line, text);
    return text;
}

StatementCompiler::StatementCompiler(ListingSink& sink)
    : m_sink(sink), m_typeStack(newFixedStack(kTypeStackDepth)) {
    // Out of memory as for the token table: a compile turns it into ErrOutOfMemory.
    if (!m_typeStack) throw std::bad_alloc();
    // Room for the tokens of ordinary lines, so the table does not move while the first lines are read.
    m_tokens.reserve(kTokensReserved);
    m_direct = sink.directAssembler();
    initBuiltinConstants();
}

// ---- emission ----------------------------------------------------------------------------------------------

std::int32_t StatementCompiler::pass(const assembler::GeneratedLine& line) {
    if (m_direct != nullptr && line.op != LineOp::PushStr && line.op != LineOp::Text) return m_direct->assembleGenerated(line);
    return m_sink.assembleLine(line);
}

std::int32_t StatementCompiler::deliver(const assembler::GeneratedLine& line) {
    if (!m_capturing) return pass(line);
    if (m_captureHeld == 0) {
        // Nothing to keep: the line goes on at once, its place counted.
        if (m_capturedCount >= static_cast<std::size_t>(kMaxCapturedLines)) return ErrTooManyTokens;
        ++m_capturedCount;
        ++m_capturePassed;
        if (m_deferredError == 0) m_deferredError = pass(line);
        return 0;
    }
    if (m_capturedCount - m_capturePassed == m_captureHeld) {
        // The oldest kept line is passed on, unless one before it failed.
        const CapturedLine& oldest = m_captured[m_capturePassed++];
        if (m_deferredError == 0) m_deferredError = pass(oldest.view());
    }
    if (m_capturedCount >= static_cast<std::size_t>(kMaxCapturedLines)) return ErrTooManyTokens;
    if (m_capturedCount == m_captured.size()) return keepGrowing(line);
    keepLine(line);
    return 0;
}

void StatementCompiler::keepLine(const assembler::GeneratedLine& line) {
    CapturedLine& kept = m_captured[m_capturedCount++];
    kept.op = line.op;
    // A token's text stays where it is until the next line is lexed, longer than any capture.
    const auto at = reinterpret_cast<std::uintptr_t>(line.text.data());
    const auto buffer = reinterpret_cast<std::uintptr_t>(m_lineBuffer.data());
    const bool inLine = at >= buffer && at + line.text.size() * sizeof(char16_t) <= buffer + m_lineBuffer.size() * sizeof(char16_t);
    kept.text = inLine ? line.text : m_capturedTexts.keep(line.text);
    kept.number = line.number;
    kept.literal = m_capturedTexts.keep(line.literal);
    kept.variable = line.variable;
    kept.label = line.label;
    kept.callee = line.callee;
}

std::int32_t StatementCompiler::keepGrowing(const assembler::GeneratedLine& line) {
    // The line may be one of the buffer's own: it is copied before the buffer moves.
    const assembler::GeneratedLine copy = line;
    m_captured.emplace_back();
    keepLine(copy);
    return 0;
}

std::int32_t StatementCompiler::emitPendingLine(const assembler::GeneratedLine& line) {
    if (line.op == LineOp::Neg || (line.op == LineOp::Text && line.text == std::u16string_view(u"!neg"))) {
        m_pendingNegation = !m_pendingNegation;
        return 0;
    }
    if (m_pendingNegation) {
        m_pendingNegation = false;
        const std::int32_t rc = deliver(assembler::GeneratedLine{LineOp::Neg, {}, 0, {}});
        if (rc != 0) return rc;
    }
    if (line.op == LineOp::Text && line.text.empty()) return 0;
    return deliver(line);
}

std::int32_t StatementCompiler::emitCallRuntime(std::u16string_view name, std::uint32_t id) {
    // Words are lower case but for the first word of a line in an import block.
    const bool lower = std::none_of(name.begin(), name.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; });
    return emitListingLine(assembler::GeneratedLine{LineOp::CallRtName, lower ? name : keepLineText(toLowerAscii(name)),
                                                    std::int64_t(id) + 1, {}});
}

std::int32_t StatementCompiler::emitListingLine(std::u16string_view text) {
    return emitListingLine(assembler::GeneratedLine{LineOp::Text, text, 0, {}});
}

void StatementCompiler::beginCapture(std::size_t held) {
    // Room for the lines of most captures, made before the first one (many scripts never capture).
    if (m_captured.capacity() == 0) m_captured.reserve(kCapturedLinesReserved);
    m_capturedCount = 0;
    m_capturePassed = 0;
    m_deferredError = 0;
    // Only lines that reach the assembler at once may be passed early: the listing file and the text entry
    // see lines in the order of a full capture.
    const bool early = m_direct != nullptr && m_direct->state().listing == nullptr;
    m_captureHeld = early ? held : kKeepAll;
    m_capturedTexts.rewind();
    m_capturing = true;
}

std::int32_t StatementCompiler::endCapture() {
    const std::int32_t rc = emitListingLine(std::u16string_view());
    m_capturing = false;
    return rc;
}

std::int32_t StatementCompiler::emitCaptured(std::size_t first, std::size_t last) {
    // Lines are read by index: lines emitted while capturing are appended to the buffer, which may move.
    for (std::size_t k = first; k < last; ++k) {
        const std::int32_t rc = emitListingLine(m_captured[m_capturePassed + k].view());
        if (rc != 0) return rc;
    }
    return 0;
}

// ---- blocks ------------------------------------------------------------------------------------------------

std::int32_t StatementCompiler::pushBlock(BlockKind kind) {
    using assembler::LabelStem;
    // Filled where it stays: a record moved in would be read back whole from the stores just made.
    BlockRecord& block = m_blocks.emplace_back();
    block.kind = kind;
    block.id = ++m_blockIds;
    const std::int32_t id = block.id;
    switch (kind) {
    case BlockKind::If:
        block.top = newLabel(LabelStem::If, id);
        block.exit = newLabel(LabelStem::If, id, 1);
        break;
    case BlockKind::For:
        block.top = newLabel(LabelStem::For, id);
        block.exit = newLabel(LabelStem::Next, id);
        break;
    case BlockKind::While:
        block.top = newLabel(LabelStem::While, id);
        block.exit = newLabel(LabelStem::Wend, id);
        break;
    case BlockKind::Repeat:
        block.top = newLabel(LabelStem::Repeat, id);
        block.exit = newLabel(LabelStem::Until, id);
        break;
    case BlockKind::Select: block.exit = newLabel(LabelStem::EndSelect, id); break;
    case BlockKind::Function: block.top = newLabel(LabelStem::SkipFunction, id); break;
    case BlockKind::DyLibImport: break;
    }
    return 0;
}

std::int32_t StatementCompiler::popBlock() {
    if (m_blocks.empty()) return 0;
    m_blocks.pop_back();
    return 1;
}

// ---- constants ---------------------------------------------------------------------------------------------

namespace {

// The built-in constants, the same for every compilation; made once.
const ConstantTable& builtinConstants() {
    static const ConstantTable* const table = [] {
        auto* m = new ConstantTable();
        const auto number = [m](std::u16string_view key, std::int32_t value) {
            CompileConstant constant;
            constant.type = VtInteger;
            constant.value = static_cast<std::uint32_t>(value);
            (*m)[std::u16string(key)] = constant;
        };
        const auto text = [m](std::u16string_view key, std::u16string value) {
            CompileConstant constant;
            constant.text = std::move(value);
            (*m)[std::u16string(key)] = std::move(constant);
        };
        number(u"#byte", VtByte);
        number(u"#character", VtCharacter);
        number(u"#currency", VtCurrency);
        number(u"#double", VtDouble);
        text(u"#orvitex_home", engineHomeFolder());
        number(u"#false", 0);
        number(u"#float", VtFloat);
        text(u"#includepath", u"");
        number(u"#integer", VtInteger);
        text(u"#linkpath", u"");
        number(u"#long", VtLong);
        number(u"#string", VtString);
        number(u"#true", 1);
        number(u"#variant", VtVariant);
        number(u"#word", VtWord);
        return m;
    }();
    return *table;
}

const CompileConstant* lookup(const ConstantTable& map, std::u16string_view key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

const CompileConstant* StatementCompiler::findConstant(std::u16string_view key) const {
    if (const CompileConstant* own = lookup(m_constants, key)) return own;
    if (const CompileConstant* builtin = lookup(builtinConstants(), key)) return builtin;
    return m_hostConstants ? lookup(*m_hostConstants, key) : nullptr;
}

std::int32_t StatementCompiler::defineNumericConstant(std::u16string_view key, std::int32_t type,
                                                      std::int64_t value, bool exported) {
    if (const CompileConstant* existing = findConstant(key)) {
        return existing->type == type && existing->value == value ? 0 : ErrConstantRedefined;
    }
    CompileConstant constant;
    constant.type = static_cast<std::int16_t>(type);
    constant.value = value;
    constant.exported = exported;
    m_constants.emplace(std::u16string(key), std::move(constant));
    return 0;
}

std::int32_t StatementCompiler::defineStringConstant(std::u16string_view key, std::u16string_view text,
                                                     bool exported) {
    if (const CompileConstant* existing = findConstant(key)) {
        return existing->type == VtEmpty && existing->text == text ? 0 : ErrConstantRedefined;
    }
    CompileConstant constant;
    constant.text = std::u16string(text);
    constant.exported = exported;
    m_constants.emplace(std::u16string(key), std::move(constant));
    return 0;
}

void StatementCompiler::replaceStringConstant(std::u16string_view key, std::u16string_view text) {
    CompileConstant& constant = m_constants[std::u16string(key)];
    constant.type = VtEmpty;
    constant.text = std::u16string(text);
}

void StatementCompiler::initBuiltinConstants() {
    m_hostConstants = snapshotGlobalConstants();
    (void)builtinConstants();
}

namespace {

std::u16string findEngineHomeFolder() {
    Dl_info info{};
    static const int kAnchor = 0;
    std::u16string folder;
    if (dladdr(&kAnchor, &info) != 0 && info.dli_fname != nullptr) {
        // The file's real path (links resolved); a path that cannot be resolved is taken from the
        // current folder as it stands.
        std::string file;
        if (char* real = ::realpath(info.dli_fname, nullptr)) {
            file = real;
            std::free(real);
        } else {
            file = info.dli_fname;
            char cwd[4096];
            if (!file.empty() && file.front() != '/' && ::getcwd(cwd, sizeof cwd) != nullptr)
                file = std::string(cwd) + "/" + file;
        }
        const std::size_t slash = file.find_last_of('/');
        folder = utf8ToUtf16(slash == std::string::npos ? std::string() : file.substr(0, slash));
    }
    for (char16_t& c : folder) {
        if (c == u'\\') c = u'/';
    }
    if (folder.empty() || folder.back() != u'/') folder += u'/';
    return folder;
}

}  // namespace

std::u16string engineHomeFolder() {
    // The library does not move while it is loaded.
    static const std::u16string folder = findEngineHomeFolder();
    return folder;
}

}  // namespace orvitex
