// Reading and writing import files. The reader checks every field against the end of the data before it
// uses it and never reads beyond it.
#include "dll/import_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/engine_string.h"
#include "core/value.h"
#include "orvitex.h"

namespace orvitex::dll {
namespace {

// The reader finds the end of a text by this 0 byte.
void putText(std::vector<std::uint8_t>& out, std::u16string_view text) {
    const std::string utf8 = utf16ToUtf8(text);
    out.insert(out.end(), utf8.begin(), utf8.end());
    out.push_back(0);
}

template <typename T>
void putNumber(std::vector<std::uint8_t>& out, T value) {
    // Little-endian: byte i holds bits 8i to 8i+7 of the value widened to 64 bits. For example,
    // the u16 0x0105 becomes 05 01, and a negative int64 keeps all its bits.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::uint8_t>(std::uint64_t(value) >> (8 * i)));
}

// A cursor over the data that refuses every read past its end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : m_data(data) {}
    bool atEnd() const { return m_position == m_data.size(); }

    bool byte(std::uint8_t& value) {
        if (m_position >= m_data.size()) return false;
        value = m_data[m_position++];
        return true;
    }
    template <typename T>
    bool number(T& value) {
        // Compares the remaining size instead of adding to the position, which cannot overflow.
        // The position never passes the size, so the subtraction cannot wrap.
        if (m_data.size() - m_position < sizeof(T)) return false;
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= std::uint64_t(m_data[m_position + i]) << (8 * i);
        m_position += sizeof(T);
        // The cast keeps the low bytes, so an int64 comes back with its sign.
        value = static_cast<T>(v);
        return true;
    }
    // A text up to its 0 byte, which must lie within the data.
    bool text(std::u16string& value) {
        const std::uint8_t* begin = m_data.data() + m_position;
        // Searches only the remaining bytes; at the end the count is 0 and the read fails.
        const void* zero = std::memchr(begin, 0, m_data.size() - m_position);
        if (zero == nullptr) return false;
        const std::size_t length = std::size_t(static_cast<const std::uint8_t*>(zero) - begin);
        value = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(begin), length));
        // Steps past the text and its 0 byte.
        m_position += length + 1;
        return true;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_position = 0;
};

bool isConstantKey(std::u16string_view key) {
    // Needs "#" and at least one more character that checkIdentifier accepts, so "#" alone is
    // refused.
    return key.size() > 1 && key.front() == u'#' && checkIdentifier(key.substr(1)) == 0;
}

std::int32_t readConstant(Reader& in, ImportConstant& c) {
    std::uint16_t type = 0;
    if (!in.text(c.key) || !isConstantKey(c.key) || !in.number(type)) return ErrBadMagic;
    if (type < VtInteger || type > VtString) return ErrBadMagic;
    c.type = type;
    // The key is validated as written and only then lower-cased.
    c.key = toLowerAscii(c.key);
    // A text constant has no value bytes, and a number has no text.
    if (type == VtString) return in.text(c.text) ? 0 : ErrBadMagic;
    return in.number(c.value) ? 0 : ErrBadMagic;
}

std::int32_t readFunction(Reader& in, ImportFunction& f) {
    std::uint8_t convention = 0;
    std::uint16_t resultType = 0;
    std::uint32_t count = 0;
    // Fields are read in file order. Names are lower-cased and stored only after every header
    // field passes.
    if (!in.text(f.name) || checkIdentifier(f.name) != 0) return ErrBadMagic;
    if (!in.text(f.dllName) || f.dllName.empty() || !in.text(f.exportedName) || f.exportedName.empty())
        return ErrBadMagic;
    if (!in.byte(convention) || convention > 1) return ErrBadMagic;
    if (!in.number(resultType) || (resultType != VtEmpty && resultType != VtInteger)) return ErrBadMagic;
    // Bounding the count before the resize keeps a damaged count from requesting a huge vector.
    if (!in.number(count) || count > kMaxImportParameters) return ErrBadMagic;
    f.name = toLowerAscii(f.name);
    f.convention = convention;
    f.resultType = resultType;
    f.argumentTypes.resize(count);
    for (std::uint16_t& type : f.argumentTypes)
        if (!in.number(type)) return ErrBadMagic;
    return 0;
}

std::string pathOf(std::u16string_view path) { return utf16ToUtf8(path); }

}  // namespace

std::int32_t encodeImportFile(std::span<const ImportConstant> constants, std::span<const ImportFunction> functions,
                              std::vector<std::uint8_t>& out) {
    try {
        // Assign replaces any earlier content of out, and the magic always comes first.
        out.assign(kImportFileMagic, kImportFileMagic + kImportFileMagicSize);
        for (const ImportConstant& c : constants) {
            out.push_back(kConstantTag);
            putText(out, c.key);
            putNumber(out, std::uint16_t(c.type));
            // Number types write their 8 value bytes, and text types write the text in their
            // place.
            if (c.type == VtString)
                putText(out, c.text);
            else
                putNumber(out, c.value);
        }
        for (const ImportFunction& f : functions) {
            out.push_back(kFunctionTag);
            putText(out, f.name);
            putText(out, f.dllName);
            putText(out, f.exportedName);
            out.push_back(std::uint8_t(f.convention));
            putNumber(out, std::uint16_t(f.resultType));
            putNumber(out, std::uint32_t(f.argumentTypes.size()));
            for (std::uint16_t type : f.argumentTypes) putNumber(out, type);
        }
    } catch (const std::bad_alloc&) {
        // Clearing drops the partial bytes, so the caller never sees half an encoding.
        out.clear();
        return ErrOutOfMemory;
    }
    return 0;
}

std::int32_t writeImportFile(std::u16string_view path, std::span<const ImportConstant> constants,
                             std::span<const ImportFunction> functions) {
    std::vector<std::uint8_t> bytes;
    // The whole file is encoded in memory first, so running out of memory creates no file.
    if (std::int32_t rc = encodeImportFile(constants, functions, bytes); rc != 0) return rc;
    const std::string file = pathOf(path);
    if (file.empty()) return ErrCreateFile;
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return ErrCreateFile;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // A short write or a failed close removes the partial file, so no truncated import file
    // remains.
    if (std::fclose(f) != 0 || !written) {
        std::remove(file.c_str());
        return ErrCreateFile;
    }
    return 0;
}

std::int32_t readImportData(std::span<const std::uint8_t> data, ImportSink& sink) {
    if (data.size() < kImportFileMagicSize || std::memcmp(data.data(), kImportFileMagic, kImportFileMagicSize) != 0)
        return ErrBadMagic;
    // The magic is checked before any record, and the reader only sees the bytes after it.
    Reader in(data.subspan(kImportFileMagicSize));
    try {
        while (!in.atEnd()) {
            std::uint8_t tag = 0;
            (void)in.byte(tag);
            // An unknown tag keeps this ErrBadMagic.
            std::int32_t rc = ErrBadMagic;
            if (tag == kConstantTag) {
                ImportConstant constant;
                rc = readConstant(in, constant);
                if (rc == 0) rc = sink.defineConstant(constant);
            } else if (tag == kFunctionTag) {
                ImportFunction function;
                rc = readFunction(in, function);
                if (rc == 0) rc = sink.declareFunction(function);
            }
            // Records are handed over as each is read, so a failure later leaves earlier ones
            // applied.
            if (rc != 0) return rc;
        }
    } catch (const std::bad_alloc&) {
        return ErrOutOfMemory;
    }
    return 0;
}

std::int32_t readImportFile(std::u16string_view path, ImportSink& sink) {
    const std::string file = pathOf(path);
    if (file.empty()) return ErrFileNotFound;
    struct stat info {};
    // stat distinguishes a missing file or path (ErrFileNotFound) from other failures
    // (ErrOpenFile). Directories and devices are refused before any open.
    if (::stat(file.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? ErrFileNotFound : ErrOpenFile;
    if (!S_ISREG(info.st_mode)) return ErrOpenFile;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return ErrOpenFile;
    std::vector<std::uint8_t> data;
    std::int32_t rc = 0;
    try {
        std::uint8_t buffer[4096];
        // Reads 4096-byte chunks until fread returns 0; ferror then separates a read error from
        // the end of the file.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            data.insert(data.end(), buffer, buffer + n);
        if (std::ferror(f)) rc = ErrOpenFile;
    } catch (const std::bad_alloc&) {
        rc = ErrOutOfMemory;
    }
    // The file is closed on every path before the data is parsed.
    std::fclose(f);
    return rc != 0 ? rc : readImportData(data, sink);
}

}  // namespace orvitex::dll
