// LexLine: splits a source line into tokens, then classifies the words.
#include "compiler/statement_compiler.h"

#include "core/engine_string.h"
#include "core/keywords.h"
#include "core/registry.h"
#include "core/value.h"

namespace orvitex {

namespace {

// The thirteen one-character operators; each is a token of its own, never part of a word.
bool isOperatorChar(char16_t c) {
    switch (c) {
    case u'+': case u'-': case u'*': case u'/': case u'(': case u')': case u',':
    case u'=': case u'@': case u'?': case u'<': case u'>': case u':':
        return true;
    default:
        return false;
    }
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool endsWord(char16_t c) { return isBlank(c) || c == u';' || c == u'#' || isOperatorChar(c); }

// Only a text that starts with a digit, a point or a minus can read as a number literal.
bool mayBeNumber(std::u16string_view text) {
    const char16_t c = text.empty() ? u'\0' : text.front();
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// Sets a token's text in its own buffer, which the table keeps from line to line.
void setText(std::u16string& text, std::u16string_view word, bool lower) {
    text.assign(word);
    if (!lower) return;
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
}

}  // namespace

std::int32_t StatementCompiler::lexLine(std::u16string_view line) {
    m_tokenCount = 0;
    m_current = 0;
    const BlockRecord* block = m_blocks.empty() ? nullptr : &m_blocks.back();
    const bool keepFirstWordCase = block != nullptr && block->kind == BlockKind::DyLibImport;

    const auto newToken = [this](TokenKind kind, std::u16string_view text, bool lower) -> LexToken* {
        if (m_tokenCount >= kMaxTokens) return nullptr;
        // The table grows to the longest line seen; its slots keep their buffers from line to line.
        if (static_cast<std::size_t>(m_tokenCount) == m_tokens.size()) m_tokens.emplace_back();
        LexToken& t = m_tokens[static_cast<std::size_t>(m_tokenCount++)];
        setText(t.text, text, lower);
        t.kind = kind;
        t.number = ValueRecord{};
        t.runtime = nullptr;
        t.label.reset();
        t.variable.reset();
        return &t;
    };

    // First pass: splitting.
    bool constantPending = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char16_t c = line[i];
        if (c == u';') break;
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == u'#') {
            if (constantPending) return ErrSyntax;
            constantPending = true;
            ++i;
            continue;
        }
        if (c == u'"') {
            const std::size_t close = line.find(u'"', i + 1);
            if (constantPending) return ErrSyntax;
            if (close == std::u16string_view::npos) return ErrStringExpected;
            if (!newToken(TokenKind::String, line.substr(i + 1, close - i - 1), false)) {
                return ErrTooManyTokens;
            }
            i = close + 1;
            continue;
        }
        if (isOperatorChar(c)) {
            if (constantPending) return ErrSyntax;
            if (!newToken(TokenKind::Operator, line.substr(i, 1), false)) return ErrTooManyTokens;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !endsWord(line[end])) ++end;
        std::u16string_view word = line.substr(i, end - i);
        i = end;
        if (constantPending) {
            constantPending = false;
            LexToken* t = newToken(TokenKind::Constant, word, true);
            if (t == nullptr) return checkIdentifier(toLowerAscii(word)) != 0 ? ErrInvalidIdentifier : ErrTooManyTokens;
            if (checkIdentifier(t->text) != 0) return ErrInvalidIdentifier;
            continue;
        }
        const bool keepCase = keepFirstWordCase && m_tokenCount == 0;
        if (!newToken(TokenKind::Word, word, !keepCase)) {
            return ErrTooManyTokens;
        }
    }
    if (constantPending) return ErrSyntax;

    // Second pass: classification of the words.
    const bool local = m_sink.inFunction();
    for (std::int32_t k = 0; k < m_tokenCount; ++k) {
        LexToken& t = m_tokens[static_cast<std::size_t>(k)];
        if (t.kind != TokenKind::Word) continue;
        if (mayBeNumber(t.text) && literalToValue(&t.number, t.text.c_str()) == 0) {
            t.kind = TokenKind::Number;
            continue;
        }
        t.number = ValueRecord{};
        if (isKeyword(t.text)) {
            t.kind = TokenKind::Keyword;
            continue;
        }
        if (checkIdentifier(t.text) != 0) return ErrSyntax;
        if (k + 1 < m_tokenCount && m_tokens[static_cast<std::size_t>(k + 1)].isOperator(u'(')) {
            if (const RuntimeFunctionDescriptor* d = findRuntimeFunction(t.text)) {
                t.kind = TokenKind::RuntimeCall;
                t.runtime = d;
            } else {
                t.kind = TokenKind::ScriptCall;
                t.label = m_sink.findLabel(t.text);
            }
            continue;
        }
        t.kind = TokenKind::Variable;
        t.text += u"_v";
        if (local) t.variable = m_sink.findLocal(t.text);
        if (!t.variable) t.variable = m_sink.findGlobal(t.text);
    }
    return 0;
}

}  // namespace orvitex
