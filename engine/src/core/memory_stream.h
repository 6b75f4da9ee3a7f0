// MemoryStream: a growable little-endian byte buffer in the arena with a read/write position, a growth
// step and an error flag. Compiles write code images and debug records into these.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace orvitex {

// Text formats of the string methods; any other value is taken as UTF-16.
enum StreamFormat : std::int32_t { FormatUtf8 = 2, FormatAnsi = 8, FormatUtf16 = 9 };

class MemoryStream {
public:
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Methods in table order. Each holds the stream's mutex, when it has one, while it runs. The
    // accessors and the writes the compile uses are inline: without a mutex they read the fields, and a
    // write with room at the position stores its bytes directly.
    std::int32_t streamGetError() { return m_mutex ? lockedField(&m_error) : m_error; }
    std::int32_t streamClearError();
    // With 0 returns the buffer, which the caller then owns (free it with arenaFree); otherwise frees it and
    // returns null. Either way the stream object is gone afterwards.
    std::uint8_t* streamFree(std::int32_t freeBuffer);
    std::int32_t streamEof();
    // 1 or 0; seeking past the size grows the stream with zero bytes.
    std::int32_t streamSeek(std::int32_t position) {
        if (m_mutex == nullptr && position >= 0 && position <= m_size) {
            m_position = position;
            return 1;
        }
        return seekLocked(position);
    }
    std::uint8_t* streamBuffer() { return m_mutex ? lockedBuffer() : m_buffer; }
    std::int32_t streamPosition() { return m_mutex ? lockedField(&m_position) : m_position; }
    std::int32_t streamSize() { return m_mutex ? lockedField(&m_size) : m_size; }
    // Fixed-width reads: the little-endian value at the position; 0 and no move when too few bytes remain.
    std::int32_t streamReadByte();
    std::int32_t streamReadCharacter();
    // Copies min(count, size - position) bytes; returns the number copied.
    std::int32_t streamReadData(void* destination, std::int32_t count);
    double streamReadDouble();
    float streamReadFloat();
    std::int32_t streamReadInteger();
    std::int32_t streamReadLong();
    std::int64_t streamReadQuad();
    // The text at the position up to its terminator, never reading past the size.
    std::u16string streamReadString(std::int32_t format);
    std::int32_t streamReadWord();
    // Reallocates to size bytes (below 1: the initial size) and empties the stream; null on failure.
    std::uint8_t* streamReset(std::int32_t size);
    // Writes return 1, or 0 (nothing written, error flag set) when the stream cannot grow.
    std::int32_t streamWriteByte(std::int32_t value) {
        const auto v = static_cast<std::uint8_t>(value);
        return writeFast(&v, 1);
    }
    std::int32_t streamWriteCharacter(std::int32_t value);
    std::int32_t streamWriteData(const void* source, std::int32_t count) {
        if (!source || count <= 0) return 0;
        return writeFast(source, count);
    }
    std::int32_t streamWriteDouble(double value);
    std::int32_t streamWriteFloat(float value);
    std::int32_t streamWriteInteger(std::int32_t value) { return writeFast(&value, 4); }
    std::int32_t streamWriteLong(std::int32_t value);
    std::int32_t streamWriteQuad(std::uint32_t low, std::int32_t high) {
        const std::uint64_t v = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
        return writeFast(&v, 8);
    }
    std::int32_t streamWriteString(const char16_t* text, std::int32_t format);
    std::int32_t streamWriteWord(std::int32_t value) {
        const auto v = static_cast<std::uint16_t>(value);
        return writeFast(&v, 2);
    }

    std::int32_t capacity() const { return m_capacity; }
    std::int32_t growthStep() const { return m_growthStep; }
    // Not in the method table: lowers the size to newSize (0 to the size, else 0 and nothing changes),
    // the position with it when it lay beyond; 1 on success. Bytes past the new size count as unwritten:
    // a later seek beyond the size zeroes them again. A compile takes back its last instruction with it.
    std::int32_t truncate(std::int32_t newSize);

private:
    friend MemoryStream* newMemoryStream(std::int32_t, std::int32_t, std::int32_t);
    MemoryStream() = default;
    ~MemoryStream() = default;

    bool makeRoom(std::int64_t length);  // unlocked
    std::int32_t writeBytes(const void* bytes, std::int32_t length);  // unlocked
    std::int32_t writeLocked(const void* bytes, std::int32_t length);
    std::int32_t seekLocked(std::int32_t position);
    std::int32_t lockedField(const std::int32_t* field);
    std::uint8_t* lockedBuffer();
    // A write with room at the position and no mutex stores at once; any other goes the locked way.
    std::int32_t writeFast(const void* bytes, std::int32_t length) {
        if (m_mutex == nullptr && length <= m_capacity - m_position) {
            std::memcpy(m_buffer + m_position, bytes, static_cast<std::size_t>(length));
            m_position += length;
            if (m_position > m_size) m_size = m_position;
            return 1;
        }
        return writeLocked(bytes, length);
    }
    bool readBytes(void* out, std::int32_t width);

    std::uint8_t* m_buffer = nullptr;
    std::int32_t m_capacity = 0;
    std::int32_t m_initialSize = 0;
    std::int32_t m_size = 0;
    std::int32_t m_position = 0;
    std::mutex* m_mutex = nullptr;
    std::int32_t m_growthStep = 0;
    std::int32_t m_error = 0;
};

// Both sizes must be above 0; withMutex non-zero adds a mutex. Null on failure.
MemoryStream* newMemoryStream(std::int32_t initialSize, std::int32_t growthStep, std::int32_t withMutex);

}  // namespace orvitex
