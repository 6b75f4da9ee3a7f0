// A context's image: binding its run-time tables, releasing them, loading and saving object files.
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

#include "core/arena.h"
#include "core/engine_string.h"
#include "core/value.h"
#include "vm/context.h"
#include "vm/fast_interpreter.h"

namespace orvitex::vm {
namespace {

// Releases the strings among a value stack's records. A run touches few of them: the others are zero, and
// are passed over eight at a time.
void releaseStackStrings(ValueRecord* records, uint32_t count) {
    // The group test ORs every 8-byte word of eight records, and any nonzero bit sends that group
    // to the per-record type check. Because kGroup is 8, the group's byte size is a multiple of 8,
    // so the word loop covers it exactly. memcpy reads each word without assuming alignment.
    constexpr uint32_t kGroup = 8;
    const auto* bytes = reinterpret_cast<const uint8_t*>(records);
    uint32_t i = 0;
    // Only whole groups are taken here, so nothing past count is read. For count 20, the groups
    // cover records 0–7 and 8–15, i stops at 16, and the tail loop below checks records 16–19 one
    // by one.
    for (; i + kGroup <= count; i += kGroup) {
        uint64_t any = 0;
        for (std::size_t k = 0; k < kGroup * sizeof(ValueRecord); k += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + std::size_t(i) * sizeof(ValueRecord) + k, 8);
            any |= word;
        }
        if (any == 0) continue;
        for (uint32_t j = i; j < i + kGroup; ++j)
            if (recordType(&records[j]) == VtString) releaseValue(&records[j]);
    }
    for (; i < count; ++i)
        if (recordType(&records[i]) == VtString) releaseValue(&records[i]);
}

// Undoes bindTables. The globals' values are released before their block is freed. Every bound
// field goes back to empty, and bound becomes false, so a later bindImage rebuilds everything from
// the image. The image and the decoded program are left alone.
void freeTables(Context& c) {
    if (c.globals != nullptr) {
        for (uint32_t i = 0; i < c.globalCount; ++i) releaseValue(&c.globals[i]);
        arenaFree(c.globals);
    }
    // The stack block is freed without looking at its records. resetContext releases the stack
    // strings before it calls this.
    if (c.valueStack != nullptr) arenaFree(c.valueStack);
    c.globals = nullptr;
    c.globalCount = 0;
    c.valueStack = nullptr;
    c.valueTop = nullptr;
    c.valueCount = 0;
    c.varStackSize = 0;
    c.stackUsed = false;
    // codeBase, debugTable and the stringTable entries point into the image, which this function
    // never frees, so they are only dropped.
    c.codeBase = nullptr;
    c.codeSize = 0;
    c.debugTable = nullptr;
    c.stringTable.clear();
    c.stringTexts.clear();
    c.functionTable.clear();
    c.bound = false;
}

// Builds the run-time tables from the image and the layout that was checked when the image was
// taken. It returns false when an arena allocation fails and leaves any partial work for the
// caller to free. The vectors and the UTF-16 conversion may throw bad_alloc, which bindImage
// catches.
bool bindTables(Context& c, SpareStack* spare) {
    const ImageLayout& l = c.layout;
    c.codeBase = c.image + kImageHeaderSize;
    c.codeSize = l.header.codeSize;
    c.globalCount = l.header.globalCount;
    if (c.globalCount > 0) {
        c.globals = static_cast<ValueRecord*>(arenaAllocate(std::size_t(c.globalCount) * sizeof(ValueRecord)));
        if (c.globals == nullptr) return false;
        // Each global's type is the low byte of a u16 stored at globalTypesOffset + 2·i; global 3,
        // for example, reads the two bytes at offset +6.
        for (uint32_t i = 0; i < c.globalCount; ++i)
            setRecordType(&c.globals[i], uint8_t(loadU16(c.image + l.globalTypesOffset + 2 * std::size_t(i))));
    }
    c.varStackSize = l.header.varStackSize;
    // The guard records after the block (context.h) give the stack an address of its own when it is empty.
    // A spare block made for the same stack size serves again; its guards are set anew all the same.
    const std::size_t records = std::size_t(c.varStackSize) + kStackGuardRecords;
    // Taking the spare block passes ownership to the context. Nulling spare->block keeps
    // ~SpareStack from freeing a block that is now in use.
    if (spare != nullptr && spare->block != nullptr && spare->records == c.varStackSize) {
        c.valueStack = spare->block;
        spare->block = nullptr;
    } else {
        c.valueStack = static_cast<ValueRecord*>(arenaAllocate(records * sizeof(ValueRecord)));
    }
    // A null stack (a fresh allocation that failed) returns false with the globals already
    // allocated, and bindImage's call to freeTables frees them.
    if (c.valueStack == nullptr) return false;
    c.stackUsed = false;
    for (uint32_t i = 0; i < kStackGuardRecords; ++i) {
        ValueRecord* guard = c.valueStack + c.varStackSize + i;
        std::memset(static_cast<void*>(guard), 0, sizeof *guard);
        setRecordType(guard, VtString);
    }
    c.valueTop = c.valueStack;
    c.valueCount = 0;
    std::size_t pos = l.stringsOffset;
    c.stringTable.reserve(l.header.stringCount);
    c.stringTexts.reserve(l.header.stringCount);
    // The strings lie back to back as NUL-terminated texts. For the bytes "ab\0c\0", pos goes 0 →
    // 3 → 5. The stringTable entries are pointers into the image and stay valid only while it
    // does.
    for (uint32_t i = 0; i < l.header.stringCount; ++i) {
        const char* text = reinterpret_cast<const char*>(c.image + pos);
        c.stringTable.push_back(text);
        c.stringTexts.push_back(utf8ToUtf16(text));
        pos += std::strlen(text) + 1;
    }
    pos = l.exportsOffset;
    c.functionTable.reserve(l.header.exportCount);
    // Each functionTable entry points at the start of an export record, which begins with its
    // NUL-terminated name. findExport and functionList read it as a C string, and nextExportOffset
    // steps to the following record.
    for (uint32_t i = 0; i < l.header.exportCount; ++i) {
        c.functionTable.push_back(c.image + pos);
        pos = nextExportOffset(c.image, pos);
    }
    // The debug table is set only when the flag and the record count are both nonzero; otherwise
    // it stays null as freeTables left it.
    if (l.header.debugFlag != 0 && l.header.debugRecordCount != 0) c.debugTable = c.image + l.debugRecordsOffset;
    return true;
}

std::string pathText(const char16_t* path) { return utf16ToUtf8(textView(path)); }

// 1 regular file with data, 0 missing, -1 empty file or a folder.
int fileState(const std::string& path, off_t& size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    // Any stat failure counts as missing. size is written only when the result is 1.
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return -1;
    size = st.st_size;
    return 1;
}

// Only a dot after the last '/' or '\' counts. "dir.v/file" has its dot at 3 and its slash at 5,
// so it gets ".ovx"; "a.b" does not.
bool hasExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

}  // namespace

int32_t bindImage(Context& c) { return bindImage(c, nullptr); }

int32_t bindImage(Context& c, SpareStack* spare) {
    // When the tables are already bound, or there is no image, the result is 0 with nothing done;
    // callers check the image themselves first.
    if (c.bound || c.image == nullptr) return 0;
    try {
        if (bindTables(c, spare)) {
            c.bound = true;
            return 0;
        }
    } catch (const std::bad_alloc&) {
    }
    // Partial tables are freed so that the next attempt starts from nothing; the image itself
    // stays loaded.
    freeTables(c);
    return ErrOutOfMemory;
}

void invalidateDecoded(Context& c) {
    freeDecodedProgram(c.decoded);
    c.decoded = nullptr;
}

void resetContext(Context& c, bool releaseCode) {
    // While a run is in progress the call does nothing at all, and mReset still reports 0.
    if (c.runDepth != 0) return;
    c.status = 0;
    c.errorCode = 0;
    c.errorLine = 0;
    c.errorLineText.clear();
    c.errorFile.clear();
    c.currentOpcode = 0;
    c.operandAddress = nullptr;
    c.debugPosition = 0;
    for (uint32_t i = 0; i < c.globalCount && c.globals != nullptr; ++i) releaseValue(&c.globals[i], true);
    c.returnStack.clear();
    if (c.valueStack != nullptr) {
        // The whole block: moves of the top may have left values outside the counted range. Only strings
        // own anything; the rest is cleared in one go, unless the block goes with the code. A block no
        // run wrote to is still clear.
        if (c.stackUsed) {
            releaseStackStrings(c.valueStack, c.varStackSize);
            // When the code goes too, freeTables frees the block and clears stackUsed, so zeroing
            // it would be wasted work.
            if (!(releaseCode && c.image != nullptr)) {
                std::memset(static_cast<void*>(c.valueStack), 0, std::size_t(c.varStackSize) * sizeof(ValueRecord));
                c.stackUsed = false;
            }
        }
        c.valueTop = c.valueStack;
    }
    c.valueCount = 0;
    c.ip = 0;
    c.frame = 0;
    c.idx = 0;
    releaseValue(&c.eax);
    if (releaseCode && c.image != nullptr) {
        invalidateDecoded(c);
        freeTables(c);
        // The image block is freed here only when hostOwned is zero.
        if (c.hostOwned == 0) arenaFree(c.image);
        c.image = nullptr;
        c.imageSize = 0;
        c.layout = ImageLayout{};
        c.hostOwned = 0;
        // With no code loaded, the signature goes back to kAnyClient; the next image sets its own
        // in takeImage.
        c.clientSignature = kAnyClient;
        c.sharedRecords.clear();
    }
}

SpareStack::~SpareStack() {
    if (block != nullptr) arenaFree(block);
}

// Moves the value stack into the spare so a later bindImage can reuse it when the stack size
// matches. It does nothing during a run, when there is no stack, or when the spare already holds a
// block, so a held block is never overwritten. The block is cleared first, which keeps the rule
// that a reused block is clean.
void detachStack(Context& c, SpareStack& spare) {
    if (c.runDepth != 0 || c.valueStack == nullptr || spare.block != nullptr) return;
    if (c.stackUsed) {
        releaseStackStrings(c.valueStack, c.varStackSize);
        std::memset(static_cast<void*>(c.valueStack), 0, std::size_t(c.varStackSize) * sizeof(ValueRecord));
    }
    spare.block = c.valueStack;
    spare.records = c.varStackSize;
    c.valueStack = nullptr;
    c.valueTop = nullptr;
    c.valueCount = 0;
    c.stackUsed = false;
}

namespace {

void takeImage(Context& c, uint8_t* block, std::size_t size, const ImageLayout& layout, SpareStack* spare) {
    // The old code and tables go first. Afterwards hostOwned is zero, so the new block belongs to
    // the arena and is freed on a later reset.
    resetContext(c, true);
    c.image = block;
    // The cast cannot truncate, because both callers reject sizes above UINT32_MAX.
    c.imageSize = uint32_t(size);
    c.layout = layout;
    c.clientSignature = layout.header.clientSignature;
    (void)bindImage(c, spare);  // retried before the next run when it fails now
}

}  // namespace

int32_t installImage(Context& c, const uint8_t* data, std::size_t size) {
    ImageLayout layout;
    // Every validation failure, an oversized input included, is reported as ErrBadMagic.
    if (size > UINT32_MAX || validateImage(data, size, layout) != ImageCheck::Ok) return ErrBadMagic;
    // The image is copied, so the caller keeps ownership of data and may free it right after.
    auto* copy = static_cast<uint8_t*>(arenaAllocateUninitialised(size));
    if (copy == nullptr) return ErrOutOfMemory;
    std::memcpy(copy, data, size);
    takeImage(c, copy, size, layout, nullptr);
    return 0;
}

int32_t adoptImage(Context& c, uint8_t* block, std::size_t size, SpareStack* spare) {
    ImageLayout layout;
    // The block is taken over in both outcomes: it is freed on failure and installed on success.
    if (size > UINT32_MAX || validateImage(block, size, layout) != ImageCheck::Ok) {
        arenaFree(block);
        return ErrBadMagic;
    }
    takeImage(c, block, size, layout, spare);
    return 0;
}

void setCompileError(Context& c, int32_t code, int32_t line, std::u16string_view lineText, std::u16string_view file) {
    c.errorCode = code;
    c.errorLine = line;
    c.errorLineText = utf16ToUtf8(lineText);
    c.errorFile = utf16ToUtf8(file);
}

// The checks run in this order: busy, empty path, then stat. An existing folder or empty file is
// ErrInvalidArgument. A missing name without an extension is tried again with ".ovx", so "prog"
// becomes "prog.ovx", while a missing "prog.txt" is simply ErrFileNotFound.
int32_t loadObjectFile(Context& c, const char16_t* path) {
    if (c.runDepth != 0) return ErrBusy;
    std::string name = pathText(path);
    if (name.empty()) return ErrInvalidArgument;
    off_t size = 0;
    int state = fileState(name, size);
    if (state < 0) return ErrInvalidArgument;
    if (state == 0 && !hasExtension(name)) {
        name += ".ovx";
        state = fileState(name, size);
    }
    if (state <= 0) return ErrFileNotFound;
    if (uint64_t(size) > UINT32_MAX) return ErrOutOfMemory;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return ErrOpenFile;
    auto* block = static_cast<uint8_t*>(arenaAllocate(std::size_t(size)));
    if (block == nullptr) {
        std::fclose(f);
        return ErrOutOfMemory;
    }
    const std::size_t got = std::fread(block, 1, std::size_t(size), f);
    std::fclose(f);
    int32_t rc = 0;
    // The magic check comes before the length check, so a short read whose bytes lack the magic
    // reports ErrBadMagic. installImage copies the data, so the read block is freed on every path.
    if (!hasImageMagic(block, got)) rc = ErrBadMagic;
    else if (got != std::size_t(size)) rc = ErrShortRead;
    else rc = installImage(c, block, got);
    arenaFree(block);
    return rc;
}

int32_t loadObjectFromMemory(Context& c, const void* image, int32_t size) {
    if (c.runDepth != 0) return ErrBusy;
    // The image must be longer than the header alone. The bytes are copied, so the caller keeps
    // its buffer.
    if (image == nullptr || size <= int32_t(kImageHeaderSize)) return ErrInvalidArgument;
    if (!hasImageMagic(image, std::size_t(size))) return ErrBadMagic;
    return installImage(c, static_cast<const uint8_t*>(image), std::size_t(size));
}

int32_t saveObjectFile(Context& c, const char16_t* path) {
    std::string name = pathText(path);
    if (name.empty()) return ErrInvalidArgument;
    if (c.image == nullptr) return ErrNoCode;
    // The extension is added only when the name has none. The image bytes written include any
    // signature set through mSetClientSignature, since that call patches the header.
    if (!hasExtension(name)) name += ".ovx";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) return ErrCreateFile;
    const bool ok = std::fwrite(c.image, 1, c.imageSize, f) == c.imageSize;
    // fclose's result counts, so an error reported only when buffered data is flushed still fails
    // the save.
    const bool closed = std::fclose(f) == 0;
    return ok && closed ? 0 : ErrCreateFile;
}

}  // namespace orvitex::vm
