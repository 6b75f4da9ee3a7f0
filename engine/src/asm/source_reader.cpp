// Sources of a compile (files and texts in memory) and the reading of their lines.
#include "asm/source_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstring>

#include "asm/asm_errors.h"
#include "asm/text_codec.h"

namespace orvitex::assembler {

namespace {

// An open file descriptor, closed when it goes.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// A file's bytes, in a block of the thread's block cache as the decoded text.
using FileBytes = std::basic_string<char, std::char_traits<char>, CachedBlockAllocator<char>>;

// Buffers are sized in steps of this many units, so files of about the same size take the same blocks
// from the cache.
constexpr std::size_t kBufferStep = 256;
std::size_t bufferUnits(std::size_t units) { return (units + kBufferStep - 1) / kBufferStep * kBufferStep; }

// Reads the rest of an open file into bytes, sized from the file's length (0 when unknown); false on a
// read error. A regular file has ended when a read gives less than it was asked for.
bool readAll(int fd, std::size_t sizeHint, bool regular, FileBytes& bytes) {
    bytes.reserve(bufferUnits(sizeHint + 1));
    bytes.resize(sizeHint + 1);
    std::size_t got = 0;
    while (true) {
        if (got == bytes.size()) bytes.resize(bytes.size() * 2);
        const std::size_t wanted = bytes.size() - got;
        const ssize_t n = ::read(fd, bytes.data() + got, wanted);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += std::size_t(n);
        if (regular && std::size_t(n) < wanted) break;
    }
    bytes.resize(got);
    return true;
}

// Fills the record of a file from its bytes.
int32_t takeFileBytes(std::u16string_view path, std::string_view bytes, SourceRecord& out) {
    out.kind = SourceKind::File;
    out.fileName.assign(path);
    out.lineNumber = 0;
    out.readPosition = 0;
    // A zero character needs a zero byte; without one, no line is searched for them.
    out.mayHoldZeros = std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
    return decodeSourceBytes(bytes, out.format, out.text);
}

bool statPath(std::u16string_view path, struct stat& st) {
    if (path.empty()) return false;
    return ::stat(nativePath(path).c_str(), &st) == 0;
}

// The index of the first CR or LF from `from` on, or `size`. Eight characters are tested at a time: a
// line runs through a few dozen of them, and every source line is read once.
std::size_t lineEnd(const char16_t* text, std::size_t from, std::size_t size) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, cr), _mm_cmpeq_epi16(chunk, lf)));
        if (mask != 0) return i + std::size_t(__builtin_ctz(unsigned(mask))) / 2;
    }
#endif
    while (i < size && text[i] != u'\r' && text[i] != u'\n') ++i;
    return i;
}

std::u16string_view trimSpaces(std::u16string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == u' ') ++begin;
    while (end > begin && text[end - 1] == u' ') --end;
    return std::u16string_view(text.data() + begin, end - begin);
}

}  // namespace

bool regularFileSize(std::u16string_view path, uint64_t& size) {
    struct stat st {};
    if (!statPath(path, st) || S_ISDIR(st.st_mode)) return false;
    size = uint64_t(st.st_size);
    return true;
}

bool isFolder(std::u16string_view path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool hasFolderPart(std::u16string_view name) { return name.find_first_of(u"/\\") != std::u16string_view::npos; }

bool hasExtension(std::u16string_view name) {
    std::size_t slash = name.find_last_of(u"/\\");
    std::size_t dot = name.rfind(u'.');
    return dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
}

std::u16string folderPart(std::u16string_view path) {
    std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

int32_t decodeSourceBytes(std::string_view bytes, TextFormat& format, SourceText& text) {
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (startsWith("\x00\x00\xFE\xFF"sv) || startsWith("\xFF\xFE\x00\x00"sv) || startsWith("\xFE\xFF"sv))
        return kErrUnsupportedEncoding;
    if (startsWith("\xEF\xBB\xBF"sv)) {
        format = TextFormat::Utf8;
        const std::u16string decoded = fromUtf8(bytes.substr(3));
        text.assign(decoded.begin(), decoded.end());
    } else if (startsWith("\xFF\xFE"sv)) {
        format = TextFormat::Utf16;
        std::string_view body = bytes.substr(2);
        text.clear();
        text.reserve(body.size() / 2);
        for (std::size_t i = 0; i + 1 < body.size(); i += 2)
            text.push_back(char16_t(uint8_t(body[i]) | (uint8_t(body[i + 1]) << 8)));
    } else {
        format = TextFormat::Ansi;
        text.clear();
        text.reserve(bufferUnits(bytes.size()));
        text.resize(bytes.size());
        fromAnsi(bytes, text.data());
    }
    return kOk;
}

int32_t loadSourceFile(std::u16string_view path, SourceRecord& out) {
    FileDescriptor file{::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return kErrOpenFile;
    struct stat st {};
    FileBytes bytes;
    if (::fstat(file.fd, &st) != 0 ||
        !readAll(file.fd, S_ISREG(st.st_mode) ? std::size_t(st.st_size) : 0, S_ISREG(st.st_mode), bytes))
        return kErrOpenFile;
    return takeFileBytes(path, bytes, out);
}

int32_t openMainSource(std::u16string_view path, SourceRecord& out) {
    if (path.empty()) return kErrInvalidArgument;
    // Opened first and asked of what it is after: a name that cannot be opened is looked at only then.
    // A pipe is not waited for (its size is 0, which is refused).
    const std::string name = nativePath(path);
    FileDescriptor file{::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat st {};
    if (file.fd < 0) {
        if (::stat(name.c_str(), &st) != 0) return kErrFileNotFound;
        return S_ISDIR(st.st_mode) || st.st_size == 0 ? kErrInvalidArgument : kErrOpenFile;
    }
    if (::fstat(file.fd, &st) != 0) return kErrOpenFile;
    if (S_ISDIR(st.st_mode) || st.st_size == 0) return kErrInvalidArgument;
    FileBytes bytes;
    if (!readAll(file.fd, std::size_t(st.st_size), S_ISREG(st.st_mode), bytes)) return kErrOpenFile;
    return takeFileBytes(path, bytes, out);
}

std::u16string_view readRawLine(SourceRecord& source, std::u16string& scratch) {
    const std::u16string_view text = source.content();
    std::size_t pos = source.readPosition;
    if (pos >= text.size()) return {};
    const std::size_t end = lineEnd(text.data(), pos, text.size());
    std::size_t next = end;
    if (next < text.size()) {
        char16_t first = text[next++];
        if (next < text.size()) {
            char16_t second = text[next];
            bool pair = source.kind == SourceKind::File ? (first == u'\r' && second == u'\n')
                                                        : (first != second && (second == u'\r' || second == u'\n'));
            if (pair) ++next;
        }
    }
    source.readPosition = next;
    ++source.lineNumber;
    std::u16string_view raw(text.data() + pos, end - pos);
    if (source.kind == SourceKind::File && source.mayHoldZeros && raw.find(u'\0') != std::u16string_view::npos) {
        scratch.clear();
        for (char16_t c : raw)
            if (c != 0) scratch.push_back(c);
        raw = scratch;
    }
    // A line of blanks alone keeps its place in the text, so its view still has data.
    return trimSpaces(raw);
}

}  // namespace orvitex::assembler
