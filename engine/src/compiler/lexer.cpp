// LexLine: splits a source line into tokens and classifies the words as it goes.
#include "compiler/statement_compiler.h"

#include <algorithm>
#include <cstring>

#include "core/engine_string.h"
#include "core/keywords.h"
#include "core/registry.h"
#include "core/value.h"

namespace orvitex {

namespace {

// Character classes of the splitting; every character from 128 on belongs to words.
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

std::uint8_t classOf(char16_t c) { return c < 128 ? kClasses.of[c] : std::uint8_t(kWordChar); }

// For a character below 128 its lower case inside a word, or kEndsWord.
constexpr char16_t kEndsWord = 0xFFFF;
struct WordChars {
    char16_t lower[128] = {};
    constexpr WordChars() {
        for (char16_t c = 0; c < 128; ++c) {
            const std::uint8_t k = CharClasses().of[c];
            lower[c] = k != kWordChar && k != kQuote ? kEndsWord : c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        }
    }
};
constexpr WordChars kWordChars;

// A word runs to a blank, an operator, ";" or "#"; a double quote inside a word belongs to it.
bool endsWord(char16_t c) {
    const std::uint8_t k = classOf(c);
    return k != kWordChar && k != kQuote;
}

bool allDigits(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::uint64_t load64(const char16_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr std::uint64_t kHashSeed = 0xCBF29CE484222325u;
constexpr std::uint64_t kHashPrime = 0x100000001B3u;

}  // namespace

bool StatementCompiler::growTokenTable() {
    if (m_tokenCount >= kMaxTokens) return false;
    m_tokens.emplace_back();
    m_tokenSlots = std::int32_t(m_tokens.size());
    return true;
}

// The symbol of the word, or null; inlined into the lexer, where most words are found.
[[gnu::always_inline]] inline StatementCompiler::Symbol* StatementCompiler::findSymbol(std::u16string_view word,
                                                                                     std::uint64_t hash) {
    if (m_symbolMask == 0) return nullptr;
    const std::size_t n = word.size();
    const char16_t* const w = word.data();
    const std::size_t mask = m_symbolMask;
    for (std::size_t slot = std::size_t(hash) & mask;; slot = (slot + 1) & mask) {
        const SymbolSlot& at = m_symbolIndex[slot];
        if (at.index == 0) return nullptr;
        if (at.hash != std::uint32_t(hash >> 32)) continue;
        Symbol& s = m_symbols[at.index - 1];
        if (s.name.size() != n) continue;
        // Four characters a step, the last step overlapping the one before; words are short.
        const char16_t* const name = s.name.data();
        if (n >= 4) {
            std::size_t i = 0;
            for (; i + 4 < n; i += 4)
                if (load64(name + i) != load64(w + i)) break;
            if (i + 4 < n || load64(name + n - 4) != load64(w + n - 4)) continue;
            return &s;
        }
        std::size_t i = 0;
        while (i < n && name[i] == w[i]) ++i;
        if (i == n) return &s;
    }
}

StatementCompiler::Symbol& StatementCompiler::addSymbol(std::u16string_view word, std::uint64_t hash) {
    if ((m_symbols.size() + 1) * 2 > m_symbolIndex.size()) {
        assembler::CachedVector<SymbolSlot> index(m_symbolIndex.empty() ? 256 : m_symbolIndex.size() * 2);
        const std::size_t mask = index.size() - 1;
        for (std::size_t k = 0; k < m_symbols.size(); ++k) {
            std::size_t slot = std::size_t(m_symbols[k].hash) & mask;
            while (index[slot].index != 0) slot = (slot + 1) & mask;
            index[slot] = SymbolSlot{std::uint32_t(m_symbols[k].hash >> 32), std::uint32_t(k + 1)};
        }
        m_symbolIndex.swap(index);
        m_symbolMask = m_symbolIndex.size() - 1;
        // The symbols grow with their index, in one step.
        m_symbols.reserve(m_symbolIndex.size() / 2);
    }
    const std::size_t mask = m_symbolIndex.size() - 1;
    std::size_t slot = std::size_t(hash) & mask;
    while (m_symbolIndex[slot].index != 0) slot = (slot + 1) & mask;
    Symbol& s = m_symbols.emplace_back();
    s.name = m_symbolNames.keep(word);
    s.hash = hash;
    s.keyword = keywordOf(word);
    s.identifier = checkIdentifier(word) == 0;
    m_symbolIndex[slot] = SymbolSlot{std::uint32_t(hash >> 32), std::uint32_t(m_symbols.size())};
    return s;
}

// The word's text has two free characters after it in the line buffer, for "_v". Without a symbol (a
// word that keeps its case) every lookup is made afresh.
std::int32_t StatementCompiler::classifyWord(LexToken& t, bool callFollows, const LineState& line, Symbol* known,
                                             bool mayBeNumber) {
    char16_t* const text = const_cast<char16_t*>(t.text.data());
    const std::size_t n = t.text.size();
    if (mayBeNumber) text[n] = u'\0';
    if (mayBeNumber && literalToValue(&t.number, text) == 0) {
        t.kind = TokenKind::Number;
        return 0;
    }
    t.number = ValueRecord{};
    if (const Keyword keyword = known ? known->keyword : keywordOf(t.text); keyword != Keyword::None) {
        t.kind = TokenKind::Keyword;
        t.keyword = keyword;
        return 0;
    }
    if (!(known ? known->identifier : checkIdentifier(t.text) == 0)) return ErrSyntax;
    if (callFollows) {
        const RuntimeFunctionDescriptor* runtime;
        if (known) {
            if (!known->runtimeLooked) {
                known->runtime = findRuntimeFunctionWhileFrozen(t.text);
                known->runtimeLooked = true;
            }
            runtime = known->runtime;
        } else {
            runtime = findRuntimeFunctionWhileFrozen(t.text);
        }
        if (runtime) {
            t.kind = TokenKind::RuntimeCall;
            t.runtime = runtime;
        } else {
            t.kind = TokenKind::ScriptCall;
            if (std::optional<LabelInfo> label = m_sink.findLabel(t.text)) t.label = &m_lineLabels.emplace_back(*label);
        }
        return 0;
    }
    t.kind = TokenKind::Variable;
    text[n] = u'_';
    text[n + 1] = u'v';
    t.text = std::u16string_view(text, n + 2);
    const assembler::VariableHint& state = line.tables;
    const bool cacheable = known != nullptr && line.tablesKnown;
    if (cacheable && known->tables == line.stamp) {
        // What a lookup now would find, with the same hint for the assembler.
        if (known->scope != 0) {
            assembler::VariableHint hint = state;
            hint.slotOffset = known->slotOffset;
            hint.type = known->type;
            hint.scope = known->scope;
            t.variable = VariableInfo{known->slotOffset, known->type, hint};
        }
        return 0;
    }
    // Filled where it stays: a copy would read back the record just written in parts.
    if (!m_sink.findVariable(t.text, line.inFunction, t.variable.emplace())) t.variable.reset();
    if (cacheable) {
        known->tables = line.stamp;
        known->slotOffset = t.variable ? t.variable->slotOffset : 0;
        known->type = t.variable ? std::uint16_t(t.variable->type) : 0;
        known->scope = t.variable ? t.variable->hint.scope : 0;
    }
    return 0;
}

std::int32_t StatementCompiler::lexLine(std::u16string_view line) {
    m_tokenCount = 0;
    m_current = 0;
    m_lineConstants = false;
    m_lineTexts.rewind();
    if (!m_lineLabels.empty()) m_lineLabels.clear();
    const BlockRecord* block = m_blocks.empty() ? nullptr : &m_blocks.back();
    const bool keepFirstWordCase = block != nullptr && block->kind == BlockKind::DyLibImport;
    LineState state;
    if (m_direct != nullptr) {
        // The sink's answers, from its assembler without a call through the sink. The state is written a
        // field at a time and the stamp made from the values: reading back a whole record just written
        // in parts would wait for the stores.
        const assembler::VariableHint tables = m_direct->variableHint(assembler::VariableEntry{}, false);
        state.stamp = stampOf(tables);
        state.inFunction = m_direct->inFunction();
        state.tables.globals = tables.globals;
        state.tables.locals = tables.locals;
        state.tables.function = tables.function;
        state.tables.inFunction = tables.inFunction;
        state.tablesKnown = true;
    } else {
        state.inFunction = m_sink.inFunction();
        state.tablesKnown = m_sink.variableTablesState(state.tables);
        if (state.tablesKnown) state.stamp = stampOf(state.tables);
    }

    // Every token's text goes into the buffer, a word's with two characters of room after it: at most
    // three characters per character of the line.
    const std::size_t size = line.size();
    if (m_lineBuffer.size() < 3 * size + 3) m_lineBuffer.resize(3 * size + 3);
    char16_t* out = m_lineBuffer.data();
    const char16_t* const in = line.data();

    // Inlined at its uses: the call costs as much as the work for a one-character token.
    const auto newToken = [this](TokenKind kind, const char16_t* text, std::size_t n) __attribute__((always_inline)) -> LexToken* {
        // The table grows to the longest line seen; its slots stay from line to line.
        if (m_tokenCount == m_tokenSlots && !growTokenTable()) return nullptr;
        LexToken& t = m_tokens[static_cast<std::size_t>(m_tokenCount++)];
        // A number's record is written by its classification; no other kind has one.
        t.text = std::u16string_view(text, n);
        t.kind = kind;
        t.runtime = nullptr;
        t.label = nullptr;
        t.variable.reset();
        return &t;
    };

    // A failed classification of a word is reported only when the whole line splits without error.
    std::int32_t classified = 0;
    bool constantPending = false;
    std::size_t i = 0;
    while (i < size) {
        const char16_t c = in[i];
        if (const std::uint8_t k = classOf(c); k != kWordChar) {
            switch (k) {
            case kBlank:
                ++i;
                while (i < size && (in[i] == u' ' || in[i] == u'\t')) ++i;
                continue;
            case kOperator:
                if (constantPending) return ErrSyntax;
                *out = c;
                if (!newToken(TokenKind::Operator, out, 1)) return ErrTooManyTokens;
                ++out;
                ++i;
                // Tokens are mostly one blank apart: it is passed here, without a round of the loop.
                if (i < size && in[i] == u' ') ++i;
                continue;
            case kConstant:
                if (constantPending) return ErrSyntax;
                constantPending = true;
                ++i;
                continue;
            case kQuote: {
                const std::size_t close = line.find(u'"', i + 1);
                if (constantPending) return ErrSyntax;
                if (close == std::u16string_view::npos) return ErrStringExpected;
                const std::size_t n = close - i - 1;
                std::copy(in + i + 1, in + close, out);
                if (!newToken(TokenKind::String, out, n)) return ErrTooManyTokens;
                out += n;
                i = close + 1;
                continue;
            }
            default:  // a comment: the rest of the line
                i = size;
                continue;
            }
        }
        // A word: lower-cased into the buffer and hashed in the same pass.
        const bool keepCase = keepFirstWordCase && m_tokenCount == 0 && !constantPending;
        std::uint64_t hash = kHashSeed;
        std::size_t end = i;
        char16_t* const word = out;
        if (keepCase) {
            for (; end < size && !endsWord(in[end]); ++end) *out++ = in[end];
        } else {
            for (; end < size; ++end) {
                char16_t w = in[end];
                if (w < 128 && (w = kWordChars.lower[w]) == kEndsWord) break;
                *out++ = w;
                hash = (hash ^ w) * kHashPrime;
            }
        }
        // The low bits that pick a slot get the high bits' spread.
        hash ^= hash >> 29;
        const std::size_t n = end - i;
        i = end;
        if (i < size && in[i] == u' ') ++i;
        const std::u16string_view text(word, n);
        out += 2;  // room for "_v"
        if (constantPending) {
            constantPending = false;
            m_lineConstants = true;
            if (!newToken(TokenKind::Constant, word, n)) return checkIdentifier(text) != 0 ? ErrInvalidIdentifier : ErrTooManyTokens;
            if (checkIdentifier(text) != 0) return ErrInvalidIdentifier;
            continue;
        }
        LexToken* t = newToken(TokenKind::Word, word, n);
        if (t == nullptr) return ErrTooManyTokens;
        if (classified != 0) continue;
        // Only a word that starts with a digit, a point or a minus can read as a number literal.
        const bool number = c <= u'9' && (c >= u'0' || c == u'.' || c == u'-');
        // Digits alone read as an integer, wrapping around beyond 32 bits as the literal rule reads them.
        if (number && allDigits(text)) {
            std::uint32_t value = 0;
            for (const char16_t d : text) value = value * 10u + std::uint32_t(d - u'0');
            t->number = ValueRecord{};
            setRecordInt(&t->number, std::int32_t(value));
            setRecordType(&t->number, VtInteger);
            t->kind = TokenKind::Number;
            continue;
        }
        Symbol* known = nullptr;
        if (!keepCase && !number) {
            known = findSymbol(text, hash);
            if (known == nullptr) known = &addSymbol(text, hash);
            // The usual words settled here: a keyword, and a variable the tables still hold as before.
            if (known->keyword != Keyword::None) {
                t->kind = TokenKind::Keyword;
                t->keyword = known->keyword;
                continue;
            }
            // Only an identifier's lookups are kept, and a stamp of unknown tables matches none.
            if (known->tables == state.stamp) {
                // i is past the word and the one blank after it.
                std::size_t next = i;
                while (next < size && (in[next] == u' ' || in[next] == u'\t')) ++next;
                if (next >= size || in[next] != u'(') {
                    word[n] = u'_';
                    word[n + 1] = u'v';
                    t->text = std::u16string_view(word, n + 2);
                    t->kind = TokenKind::Variable;
                    if (known->scope != 0) {
                        VariableInfo& v = t->variable.emplace();
                        v.slotOffset = known->slotOffset;
                        v.type = known->type;
                        v.hint = state.tables;
                        v.hint.slotOffset = known->slotOffset;
                        v.hint.type = known->type;
                        v.hint.scope = known->scope;
                    }
                    continue;
                }
            }
        }
        // The next token is "(" when the next character that is no blank is; only a name asks.
        bool callFollows = false;
        if (known == nullptr || (known->keyword == Keyword::None && known->identifier)) {
            std::size_t next = end;
            while (next < size && classOf(in[next]) == kBlank) ++next;
            callFollows = next < size && in[next] == u'(';
        }
        classified = classifyWord(*t, callFollows, state, known, number);
    }
    if (constantPending) return ErrSyntax;
    return classified;
}

}  // namespace orvitex
