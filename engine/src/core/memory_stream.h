// MemoryStream: a growable little-endian byte buffer in the arena with a read/write position, a growth
// step and an error flag. Compiles write code images and debug records into these.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace orvitex {

// Text formats of the string methods; any other value is taken as UTF-16.
enum StreamFormat : std::int32_t { FormatUtf8 = 2, FormatAnsi = 8, FormatUtf16 = 9 };

class MemoryStream {
public:
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // Methods in table order. Each holds the stream's mutex, when it has one, while it runs.
    std::int32_t streamGetError();
    std::int32_t streamClearError();
    // With 0 returns the buffer, which the caller then owns (free it with arenaFree); otherwise frees it and
    // returns null. Either way the stream object is gone afterwards.
    std::uint8_t* streamFree(std::int32_t freeBuffer);
    std::int32_t streamEof();
    // 1 or 0; seeking past the size grows the stream with zero bytes.
    std::int32_t streamSeek(std::int32_t position);
    std::uint8_t* streamBuffer();
    std::int32_t streamPosition();
    std::int32_t streamSize();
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
    std::int32_t streamWriteByte(std::int32_t value);
    std::int32_t streamWriteCharacter(std::int32_t value);
    std::int32_t streamWriteData(const void* source, std::int32_t count);
    std::int32_t streamWriteDouble(double value);
    std::int32_t streamWriteFloat(float value);
    std::int32_t streamWriteInteger(std::int32_t value);
    std::int32_t streamWriteLong(std::int32_t value);
    std::int32_t streamWriteQuad(std::uint32_t low, std::int32_t high);
    std::int32_t streamWriteString(const char16_t* text, std::int32_t format);
    std::int32_t streamWriteWord(std::int32_t value);

    std::int32_t capacity() const { return m_capacity; }
    std::int32_t growthStep() const { return m_growthStep; }

private:
    friend MemoryStream* newMemoryStream(std::int32_t, std::int32_t, std::int32_t);
    MemoryStream() = default;
    ~MemoryStream() = default;

    bool makeRoom(std::int64_t length);  // unlocked
    std::int32_t writeBytes(const void* bytes, std::int32_t length);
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
