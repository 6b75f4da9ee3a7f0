// LexLine: splits a source line into tokens, then classifies the words.
#include "compiler/statement_compiler.h"

#include <algorithm>

#include "core/engine_string.h"
#include "core/keywords.h"
#include "core/registry.h"
#include "core/value.h"

namespace orvitex {

namespace {

// Character classes of the splitting pass; every character from 128 on belongs to words.
enum CharClass : std::uint8_t { kWordChar = 0, kBlank = 1, kOperator = 2, kComment = 3, kConstant = 4, kQuote = 5 };

struct CharClasses {
    std::uint8_t of[128] = {};
    constexpr CharClasses() {
        of[u' '] = of[u'\t'] = kBlank;
        // The thirteen one-character operators; each is a token of its own, never part of a word.
        for (char16_t c : std::u16string_view(u"+-*/(),=@?<>:")) of[c] = kOperator;
        of[u';'] = kComment;
        of[u'#'] = kConstant;
        of[u'"'] = kQuote;
    }
};
constexpr CharClasses kClasses;

std::uint8_t classOf(char16_t c) { return c < 128 ? kClasses.of[c] : kWordChar; }

// A word runs to a blank, an operator, ";" or "#"; a double quote inside a word belongs to it.
bool endsWord(char16_t c) {
    const std::uint8_t k = classOf(c);
    return k != kWordChar && k != kQuote;
}

// Only a text that starts with a digit, a point or a minus can read as a number literal.
bool mayBeNumber(std::u16string_view text) {
    const char16_t c = text.empty() ? u'\0' : text.front();
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

// Sets a token's text in its own buffer, which the table keeps from line to line. Cutting the old text
// short is a store of the length, so only a text longer than the slot's last one calls into the string.
[[gnu::always_inline]] inline void setText(std::u16string& text, std::u16string_view word, bool lower) {
    const std::size_t n = word.size();
    if (n <= text.size()) {
        text.erase(n);
    } else {
        text.append(word.substr(text.size()));
    }
    char16_t* out = text.data();
    if (!lower) {
        // Tokens are short: a loop costs less than a call to memmove.
        for (std::size_t i = 0; i < n; ++i) out[i] = word[i];
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = word[i];
        out[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
}

}  // namespace

bool StatementCompiler::growTokenTable() {
    if (m_tokenCount >= kMaxTokens) return false;
    m_tokens.emplace_back();
    return true;
}

std::int32_t StatementCompiler::lexLine(std::u16string_view line) {
    m_tokenCount = 0;
    m_current = 0;
    const BlockRecord* block = m_blocks.empty() ? nullptr : &m_blocks.back();
    const bool keepFirstWordCase = block != nullptr && block->kind == BlockKind::DyLibImport;

    // Inlined at its four uses: the call costs as much as the work for a one-character token.
    const auto newToken = [this](TokenKind kind, std::u16string_view text,
                                 bool lower) __attribute__((always_inline)) -> LexToken* {
        // The table grows to the longest line seen; its slots keep their buffers from line to line.
        if (static_cast<std::size_t>(m_tokenCount) == m_tokens.size() && !growTokenTable()) return nullptr;
        LexToken& t = m_tokens[static_cast<std::size_t>(m_tokenCount++)];
        setText(t.text, text, lower);
        t.kind = kind;
        t.number = ValueRecord{};
        t.runtime = nullptr;
        if (t.label) t.label.reset();
        t.variable.reset();
        return &t;
    };

    // First pass: splitting.
    bool constantPending = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char16_t c = line[i];
        const std::uint8_t k = classOf(c);
        if (k == kComment) break;
        if (k == kBlank) {
            ++i;
            continue;
        }
        if (k == kConstant) {
            if (constantPending) return ErrSyntax;
            constantPending = true;
            ++i;
            continue;
        }
        if (k == kQuote) {
            const std::size_t close = line.find(u'"', i + 1);
            if (constantPending) return ErrSyntax;
            if (close == std::u16string_view::npos) return ErrStringExpected;
            if (!newToken(TokenKind::String, line.substr(i + 1, close - i - 1), false)) {
                return ErrTooManyTokens;
            }
            i = close + 1;
            continue;
        }
        if (k == kOperator) {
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
            if (const RuntimeFunctionDescriptor* d = findRuntimeFunctionWhileFrozen(t.text)) {
                t.kind = TokenKind::RuntimeCall;
                t.runtime = d;
            } else {
                t.kind = TokenKind::ScriptCall;
                t.label = m_sink.findLabel(t.text);
            }
            continue;
        }
        t.kind = TokenKind::Variable;
        t.text.push_back(u'_');
        t.text.push_back(u'v');
        VariableInfo found;
        if (m_sink.findVariable(t.text, local, found)) t.variable = found;
    }
    return 0;
}

}  // namespace orvitex
