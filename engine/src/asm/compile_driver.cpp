// The compile driver: reads the sources line by line, hands listing lines to the assembler and
// statements to the statement compiler, records the first error and finishes the image.
#include "asm/compile_driver.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "asm/asm_errors.h"
#include "asm/listing_file.h"
#include "asm/script_assembler.h"
#include "asm/statement_handler.h"
#include "asm/text_codec.h"
#include "core/arena.h"
#include "vm/image_format.h"
#include "vm/opcodes.h"

namespace orvitex::assembler {

namespace {

// The code stream starts at 16 KB, or at four bytes per character of a larger main source, and the debug
// stream at 4 KB; both grow in steps of 1 KB. Code takes one to five bytes per character of source (ten
// per instruction), so a large script's code stream seldom moves to a larger block (each move would leave
// the smaller block's pages touched); the pages it does not fill are never touched.
constexpr int32_t kCodeStreamSize = 16384;
constexpr std::size_t kCodeBytesPerSourceUnit = 4;
// Larger sources start there and grow: the arena is shared by every context.
constexpr std::size_t kLargestFirstCodeStream = std::size_t(16) << 20;
constexpr int32_t kDebugStreamSize = 4096;
constexpr int32_t kStreamGrowthStep = 1024;
// Room made at once for the labels the compiler makes: one per 32 source characters (blocks make about one
// per 50), so that their tables do not move as they grow. Room that is not used is not touched.
constexpr std::size_t kSourceUnitsPerMadeLabel = 32;
constexpr std::size_t kMostMadeLabelsExpected = std::size_t(1) << 20;

// The next line that is neither empty nor a comment, following included files; the empty text at the end.
std::u16string_view readSourceLine(CompileState& state, std::u16string& scratch) {
    while (!state.includeList.empty()) {
        SourceRecord& source = *state.includeList.back();
        if (source.kind == SourceKind::Memory && source.borrowed.empty()) return {};
        for (std::u16string_view line; (line = readRawLine(source, scratch)).data() != nullptr;)
            if (!line.empty() && line.front() != u';') return line;
        // A text in memory stays in the list at its end; a file ends and its includer goes on.
        if (source.kind == SourceKind::Memory) return {};
        state.includeList.pop_back();
    }
    return {};
}

bool isListingLine(std::u16string_view line) {
    return line.front() == u'!' || line.front() == u'$' || line.front() == u'.';
}

void setEndError(CompileState& state, int32_t code) {
    state.error = ErrorRecord{code, 0, {}, {}};
}

GeneratedLinePath g_path = GeneratedLinePath::Decoded;
GeneratedLinePathObserver g_observer = nullptr;

int32_t runCompile(SourceRecord& mainSource, const CompileOptions& options, CompileState& state, bool linesAsText) {
    state.flags = options.flags;
    state.generatedLinesAsText = linesAsText;
    state.clientSignature = options.clientSignature;
    const std::size_t sourceUnits = mainSource.content().size();
    const std::size_t expected = std::min(sourceUnits * kCodeBytesPerSourceUnit, kLargestFirstCodeStream);
    state.code = ByteStream(std::max<int32_t>(kCodeStreamSize, int32_t(expected)), kStreamGrowthStep);
    if (state.code.failed() && expected > std::size_t(kCodeStreamSize)) state.code = ByteStream(kCodeStreamSize, kStreamGrowthStep);
    if (state.debugInfo()) state.debug = ByteStream(kDebugStreamSize, kStreamGrowthStep);
    if (state.code.failed() || state.debug.failed() || !state.code.seek(kHeaderSize)) return kErrOutOfMemory;

    const bool fromMemory = mainSource.kind == SourceKind::Memory;
    const std::u16string mainName = mainSource.fileName;
    mainSource.fileIndex = 1;
    mainSource.lineNumber = 0;
    mainSource.readPosition = 0;
    state.includeList.push_back(std::make_unique<SourceRecord>(std::move(mainSource)));

    ScriptAssembler assembler(state);
    assembler.expectMadeLabels(std::min(sourceUnits / kSourceUnitsPerMadeLabel, kMostMadeLabelsExpected));
    std::unique_ptr<StatementHandler> statements = newStatementHandler(assembler);
    if (!statements) return kErrOutOfMemory;

    ListingFile listing;
    if ((state.flags & kFlagListing) && listing.open(mainName, fromMemory, options.now ? options.now : std::time(nullptr)))
        state.listing = &listing;

    int32_t result = kOk;
    std::u16string scratch;
    for (std::u16string_view line; !(line = readSourceLine(state, scratch)).empty();) {
        SourceRecord& source = *state.includeList.back();
        state.lineText = line;
        if (state.listing) state.listing->sourceLine(line, state.includeList.size());
        if (state.debugInfo())
            assembler.emitInstruction(uint16_t(vm::Opcode::Nop),
                                      vm::makeDebugPosition(uint32_t(source.lineNumber),
                                                            uint16_t(assembler.currentFunctionNumber()),
                                                            uint16_t(source.fileIndex)));
        result = isListingLine(line) ? assembler.assembleLine(line, false) : statements->compileStatement(line);
        if (result != kOk) {
            state.error = ErrorRecord{result, source.lineNumber, std::u16string(line), source.fileName};
            break;
        }
    }
    result = statements->finish(result);
    statements.reset();

    if (result == kOk) {
        assembler.assembleRet(false);
        if (state.code.failed()) {
            result = kErrOutOfMemory;
            setEndError(state, result);
        } else if (assembler.inFunction()) {
            result = kErrFunctionOpenAtEnd;
            setEndError(state, result);
        } else if ((result = assembler.finishImageHeader()) == kOk) {
            if ((result = assembler.writeImageTrailer()) != kOk) setEndError(state, result);
        }
    }
    if (result != kOk && state.error.code == kOk) state.error.code = result;
    if (state.listing) state.listing->finish(state.error);
    state.listing = nullptr;
    return result;
}

}  // namespace

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
    if (this != &other) {
        arenaFree(m_block);
        m_block = std::exchange(other.m_block, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

ImageBuffer::~ImageBuffer() { arenaFree(m_block); }

uint8_t* ImageBuffer::release() {
    m_size = 0;
    return std::exchange(m_block, nullptr);
}

int32_t openSourceFile(std::u16string_view path, SourceRecord& source) { return openMainSource(path, source); }

SourceRecord memorySource(std::u16string_view text) {
    SourceRecord source;
    source.kind = SourceKind::Memory;
    source.borrowed = text;
    return source;
}

namespace {

int32_t compileOnce(SourceRecord mainSource, const CompileOptions& options, CompileOutcome& outcome, bool linesAsText) {
    outcome = CompileOutcome{};
    outcome.clientSignature = options.clientSignature;
    int32_t result;
    try {
        CompileState state;
        result = runCompile(mainSource, options, state, linesAsText);
        outcome.clientSignature = state.clientSignature;
        if (result == kOk) {
            const std::size_t size = state.code.size();
            outcome.image = ImageBuffer(state.code.takeBuffer(), size);
        } else {
            outcome.errorCode = state.error.code ? state.error.code : result;
            outcome.errorLine = state.error.line;
            outcome.errorLineText = std::move(state.error.lineText);
            outcome.errorFile = std::move(state.error.file);
        }
    } catch (const std::bad_alloc&) {
        outcome = CompileOutcome{};
        outcome.clientSignature = options.clientSignature;
        result = kErrOutOfMemory;
        outcome.errorCode = result;
    }
    return result;
}

// The listing file a compile of this source writes, or the empty text without one.
std::string listingOf(const SourceRecord& mainSource, const CompileOptions& options) {
    if ((options.flags & kFlagListing) == 0) return {};
    std::FILE* f = std::fopen(nativePath(listingPath(mainSource.fileName, mainSource.kind == SourceKind::Memory)).c_str(), "rb");
    if (!f) return {};
    std::string bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, got);
    std::fclose(f);
    return bytes;
}

}  // namespace

int32_t compileSource(SourceRecord mainSource, const CompileOptions& options, CompileOutcome& outcome) {
    if (g_path != GeneratedLinePath::Both) return compileOnce(std::move(mainSource), options, outcome, g_path == GeneratedLinePath::Text);
    // Both runs show the same time in the listing's header.
    CompileOptions fixed = options;
    if (fixed.now == 0) fixed.now = std::time(nullptr);
    try {
        CompileOutcome text;
        (void)compileOnce(mainSource, fixed, text, true);
        const std::string textListing = listingOf(mainSource, fixed);
        const int32_t result = compileOnce(mainSource, fixed, outcome, false);
        if (g_observer) g_observer(outcome, text, listingOf(mainSource, fixed), textListing);
        return result;
    } catch (const std::bad_alloc&) {
        outcome = CompileOutcome{};
        outcome.clientSignature = options.clientSignature;
        outcome.errorCode = kErrOutOfMemory;
        return kErrOutOfMemory;
    }
}

void setGeneratedLinePath(GeneratedLinePath path, GeneratedLinePathObserver observer) {
    g_path = path;
    g_observer = observer;
}

GeneratedLinePath generatedLinePath(GeneratedLinePathObserver* observer) {
    if (observer) *observer = g_observer;
    return g_path;
}

}  // namespace orvitex::assembler
