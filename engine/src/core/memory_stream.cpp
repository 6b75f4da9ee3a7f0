// MemoryStream: growth in whole steps (64-bit arithmetic, overflow is a failed growth), little-endian
// fixed-width access, strings in UTF-8, ANSI or UTF-16.
#include "core/memory_stream.h"

#include <cstring>
#include <limits>
#include <new>
#include <optional>

#include "core/arena.h"
#include "core/engine_string.h"

namespace orvitex {
namespace {

// Locks the stream's mutex when it has one.
class StreamLock {
public:
    // A null mutex means the stream was made without one, and no locking happens; the destructor
    // unlocks on every return path of the method that made the lock.
    explicit StreamLock(std::mutex* m) : m_mutex(m) {
        if (m_mutex) m_mutex->lock();
    }
    ~StreamLock() {
        if (m_mutex) m_mutex->unlock();
    }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    std::mutex* m_mutex;
};

// UTF-8 and ANSI text ends with one zero byte; UTF-16 and any unknown format end with two.
std::int32_t terminatorWidth(std::int32_t format) {
    return format == FormatUtf8 || format == FormatAnsi ? 1 : 2;
}

std::string encode(std::u16string_view text, std::int32_t format) {
    if (format == FormatUtf8) return utf16ToUtf8(text);
    if (format == FormatAnsi) return utf16ToAnsi(text);
    // UTF-16 text is stored as its raw code units, two bytes each, with no conversion.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

}  // namespace

// Returns null for a size or step of 0 or below, e.g. newMemoryStream(0, 16, 0).
MemoryStream* newMemoryStream(std::int32_t initialSize, std::int32_t growthStep, std::int32_t withMutex) {
    if (initialSize <= 0 || growthStep <= 0) return nullptr;
    void* place = arenaAllocate(sizeof(MemoryStream));
    if (!place) return nullptr;
    auto* s = new (place) MemoryStream();
    // Bytes are read only below the size, and every byte below it was written or zero-filled by a seek.
    s->m_buffer = static_cast<std::uint8_t*>(arenaAllocateUninitialised(static_cast<std::size_t>(initialSize)));
    // The mutex is only attempted once the buffer exists, so the cleanup below frees whatever was
    // made, in reverse order.
    if (withMutex && s->m_buffer) s->m_mutex = new (std::nothrow) std::mutex();
    if (!s->m_buffer || (withMutex && !s->m_mutex)) {
        arenaFree(s->m_buffer);
        s->~MemoryStream();
        arenaFree(place);
        return nullptr;
    }
    s->m_capacity = initialSize;
    s->m_initialSize = initialSize;
    s->m_growthStep = growthStep;
    return s;
}

// Grows by whole steps until position + length fits. Example: capacity 100, position 90, length
// 30, step 16 gives need 20, steps 2, new capacity 132. The sum is taken in 64 bits so it cannot
// wrap, and a capacity above the int32 range counts as a failed growth that sets the error flag.
bool MemoryStream::makeRoom(std::int64_t length) {
    const std::int64_t need = static_cast<std::int64_t>(m_position) + length - m_capacity;
    if (need <= 0) return true;
    const std::int64_t steps = (need + m_growthStep - 1) / m_growthStep;
    const std::int64_t newCapacity = static_cast<std::int64_t>(m_capacity) + steps * m_growthStep;
    void* grown = nullptr;
    if (newCapacity <= std::numeric_limits<std::int32_t>::max())
        grown = arenaReallocate(m_buffer, static_cast<std::size_t>(newCapacity));
    if (!grown) {
        m_error = 1;
        return false;
    }
    m_buffer = static_cast<std::uint8_t*>(grown);  // bytes gained are zero
    m_capacity = static_cast<std::int32_t>(newCapacity);
    return true;
}

// The caller holds the lock. The size only grows when the write ends past it; overwriting bytes in
// the middle keeps the size.
std::int32_t MemoryStream::writeBytes(const void* bytes, std::int32_t length) {
    if (!makeRoom(length)) return 0;
    std::memcpy(m_buffer + m_position, bytes, static_cast<std::size_t>(length));
    m_position += length;
    if (m_position > m_size) m_size = m_position;
    return 1;
}

// The difference is taken in 64 bits. On too few bytes nothing moves and out is untouched, so each
// fixed-width reader returns its zero default.
bool MemoryStream::readBytes(void* out, std::int32_t width) {
    if (m_position < 0 || static_cast<std::int64_t>(m_size) - m_position < width) return false;
    std::memcpy(out, m_buffer + m_position, static_cast<std::size_t>(width));
    m_position += width;
    return true;
}

// The slow path of writeFast, taken when there is a mutex or the capacity is short.
std::int32_t MemoryStream::writeLocked(const void* bytes, std::int32_t length) {
    StreamLock lock(m_mutex);
    return writeBytes(bytes, length);
}

std::int32_t MemoryStream::lockedField(const std::int32_t* field) {
    StreamLock lock(m_mutex);
    return *field;
}

std::uint8_t* MemoryStream::lockedBuffer() {
    StreamLock lock(m_mutex);
    return m_buffer;
}

// Pulling the position back to the new size makes the next write start at the new end.
std::int32_t MemoryStream::truncate(std::int32_t newSize) {
    StreamLock lock(m_mutex);
    if (newSize < 0 || newSize > m_size) return 0;
    m_size = newSize;
    if (m_position > newSize) m_position = newSize;
    return 1;
}

std::int32_t MemoryStream::streamClearError() {
    StreamLock lock(m_mutex);
    m_error = 0;
    return 0;
}

// Takes no lock and deletes the mutex, so no other thread may use the stream during or after this
// call.
std::uint8_t* MemoryStream::streamFree(std::int32_t freeBuffer) {
    std::uint8_t* buffer = m_buffer;
    if (freeBuffer) {
        arenaFree(buffer);
        buffer = nullptr;
    }
    delete m_mutex;
    this->~MemoryStream();
    arenaFree(this);
    return buffer;
}

// A fresh or reset stream, with size 0, is already at the end.
std::int32_t MemoryStream::streamEof() {
    StreamLock lock(m_mutex);
    return m_position >= m_size ? 1 : 0;
}

// Inside the size this only moves the position. Beyond it, makeRoom measures from the current
// position, hence the difference. Example: size 10, position 4, seek to 20 makes room for 16
// bytes, zeroes bytes 10 to 19, and sets size and position to 20.
std::int32_t MemoryStream::seekLocked(std::int32_t position) {
    StreamLock lock(m_mutex);
    if (position < 0) return 0;
    if (position <= m_size) {
        m_position = position;
        return 1;
    }
    if (!makeRoom(static_cast<std::int64_t>(position) - m_position)) return 0;
    // Bytes between the old size and the new one may hold data from before a shrink of the size; zero them.
    std::memset(m_buffer + m_size, 0, static_cast<std::size_t>(position - m_size));
    m_position = position;
    m_size = position;
    return 1;
}




// The byte is sign-extended: 0xFF reads as -1.
std::int32_t MemoryStream::streamReadByte() {
    StreamLock lock(m_mutex);
    std::int8_t v = 0;
    readBytes(&v, 1);
    return v;
}

// The character is zero-extended: 0xFFFF reads as 65535.
std::int32_t MemoryStream::streamReadCharacter() {
    StreamLock lock(m_mutex);
    std::uint16_t v = 0;
    readBytes(&v, 2);
    return v;
}

// Example: size 10, position 7, count 5 copies 3 bytes and returns 3.
std::int32_t MemoryStream::streamReadData(void* destination, std::int32_t count) {
    if (!destination || count <= 0) return 0;
    StreamLock lock(m_mutex);
    const std::int64_t left = static_cast<std::int64_t>(m_size) - m_position;
    if (left <= 0) return 0;
    const std::int32_t n = static_cast<std::int32_t>(count < left ? count : left);
    std::memcpy(destination, m_buffer + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

double MemoryStream::streamReadDouble() {
    StreamLock lock(m_mutex);
    double v = 0;
    readBytes(&v, 8);
    return v;
}

float MemoryStream::streamReadFloat() {
    StreamLock lock(m_mutex);
    float v = 0;
    readBytes(&v, 4);
    return v;
}

std::int32_t MemoryStream::streamReadInteger() {
    StreamLock lock(m_mutex);
    std::int32_t v = 0;
    readBytes(&v, 4);
    return v;
}

// A Long is the same four bytes as an Integer.
std::int32_t MemoryStream::streamReadLong() { return streamReadInteger(); }

std::int64_t MemoryStream::streamReadQuad() {
    StreamLock lock(m_mutex);
    std::int64_t v = 0;
    readBytes(&v, 8);
    return v;
}

// An empty string comes back, and the position stays put, when fewer bytes than one terminator
// remain.
std::u16string MemoryStream::streamReadString(std::int32_t format) {
    StreamLock lock(m_mutex);
    const std::int32_t w = terminatorWidth(format);
    if (m_position < 0 || static_cast<std::int64_t>(m_size) - m_position < w) return {};
    // The text ends at its terminator or, when none comes, at the size: nothing beyond it is read.
    const std::uint8_t* p = m_buffer + m_position;
    const std::int32_t avail = m_size - m_position;
    std::int32_t len = 0;
    if (w == 1) {
        while (len < avail && p[len] != 0) ++len;
    } else {
        while (len + 1 < avail && (p[len] | p[len + 1]) != 0) len += 2;
        // The loop stops without a zero pair only when no whole pair is left; the text is then
        // every whole pair that remains, e.g. 5 bytes remaining give a length of 4.
        if (len + 1 >= avail) len = avail & ~1;
    }
    std::u16string text;
    if (format == FormatUtf8) {
        text = utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len)));
    } else if (format == FormatAnsi) {
        text = ansiToUtf16(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len)));
    } else {
        text.resize(static_cast<std::size_t>(len / 2));
        std::memcpy(text.data(), p, static_cast<std::size_t>(len / 2) * 2);
    }
    // Skips the text and its terminator; when the terminator was missing this passes the size and
    // is clamped to it.
    const std::int64_t advanced = static_cast<std::int64_t>(m_position) + len + w;
    m_position = advanced > m_size ? m_size : static_cast<std::int32_t>(advanced);
    return text;
}

// The word is sign-extended: 0xFFFF reads as -1.
std::int32_t MemoryStream::streamReadWord() {
    StreamLock lock(m_mutex);
    std::int16_t v = 0;
    readBytes(&v, 2);
    return v;
}

// The new buffer is taken before the old one is freed, so a failed reset returns null and leaves
// the stream as it was.
std::uint8_t* MemoryStream::streamReset(std::int32_t size) {
    StreamLock lock(m_mutex);
    if (size < 1) size = m_initialSize;
    auto* fresh = static_cast<std::uint8_t*>(arenaAllocateUninitialised(static_cast<std::size_t>(size)));
    if (!fresh) return nullptr;
    arenaFree(m_buffer);
    m_buffer = fresh;
    // The new size becomes the one used by later resets that pass a size below 1.
    m_initialSize = size;
    m_capacity = size;
    m_size = 0;
    m_position = 0;
    m_error = 0;
    return m_buffer;
}


// Only the low 16 bits of the value are written.
std::int32_t MemoryStream::streamWriteCharacter(std::int32_t value) {
    StreamLock lock(m_mutex);
    auto v = static_cast<std::uint16_t>(value);
    return writeBytes(&v, 2);
}


std::int32_t MemoryStream::streamWriteDouble(double value) {
    StreamLock lock(m_mutex);
    return writeBytes(&value, 8);
}

std::int32_t MemoryStream::streamWriteFloat(float value) {
    StreamLock lock(m_mutex);
    return writeBytes(&value, 4);
}


// The same four bytes as streamWriteInteger.
std::int32_t MemoryStream::streamWriteLong(std::int32_t value) { return streamWriteInteger(value); }


// Encoding happens before the lock is taken, so the conversion never holds the mutex; the size
// check covers the text and its terminator together.
std::int32_t MemoryStream::streamWriteString(const char16_t* text, std::int32_t format) {
    std::string bytes = encode(textView(text), format);
    bytes.append(static_cast<std::size_t>(terminatorWidth(format)), '\0');
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        StreamLock lock(m_mutex);
        m_error = 1;
        return 0;
    }
    StreamLock lock(m_mutex);
    return writeBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}


}  // namespace orvitex
