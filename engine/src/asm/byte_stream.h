// The code and debug streams of a compile: a thin owner of an engine MemoryStream with the few
// operations the assembler needs on top of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/memory_stream.h"

namespace orvitex::assembler {

// Writes go to the position and raise the size past it. A growth that fails sets the stream's error
// flag and writes nothing; the compile driver tests the flag once at the end. A stream that could not
// be made counts as failed and takes no writes.
class ByteStream {
public:
    static constexpr int32_t kGrowthStep = 1024;

    explicit ByteStream(int32_t initialSize = kGrowthStep, int32_t growthStep = kGrowthStep)
        : m_stream(newMemoryStream(initialSize, growthStep, 0)) {}
    ByteStream(ByteStream&& other) noexcept : m_stream(std::exchange(other.m_stream, nullptr)) {}
    ByteStream& operator=(ByteStream&& other) noexcept {
        if (this != &other) {
            release();
            m_stream = std::exchange(other.m_stream, nullptr);
        }
        return *this;
    }
    ~ByteStream() { release(); }

    bool write(const void* data, std::size_t count) {
        if (!m_stream) return false;
        if (count == 0) return true;
        if (count > std::size_t(std::numeric_limits<int32_t>::max())) return false;
        return m_stream->streamWriteData(data, int32_t(count)) != 0;
    }
    bool writeU8(uint8_t v) { return m_stream && m_stream->streamWriteByte(v) != 0; }
    bool writeU16(uint16_t v) { return m_stream && m_stream->streamWriteWord(v) != 0; }
    bool writeU32(uint32_t v) { return m_stream && m_stream->streamWriteInteger(int32_t(v)) != 0; }
    bool writeU64(uint64_t v) {
        return m_stream && m_stream->streamWriteQuad(uint32_t(v), int32_t(uint32_t(v >> 32))) != 0;
    }

    // Moves the position; a position past the size fills the gap with zero bytes.
    bool seek(std::size_t position) {
        if (!m_stream || position > std::size_t(std::numeric_limits<int32_t>::max())) return false;
        return m_stream->streamSeek(int32_t(position)) != 0;
    }
    // Drops every byte from size on; the position comes back with it when it lay beyond.
    bool truncate(std::size_t size) {
        return m_stream && size <= this->size() && m_stream->truncate(int32_t(size)) != 0;
    }

    std::size_t size() const { return m_stream ? std::size_t(m_stream->streamSize()) : 0; }
    std::size_t position() const { return m_stream ? std::size_t(m_stream->streamPosition()) : 0; }
    bool failed() const { return !m_stream || m_stream->streamGetError() != 0; }
    uint8_t* data() { return m_stream ? m_stream->streamBuffer() : nullptr; }
    const uint8_t* data() const { return m_stream ? m_stream->streamBuffer() : nullptr; }
    // The buffer itself, now the caller's (an arena block; free it with arenaFree); the stream is gone.
    uint8_t* takeBuffer() { return m_stream ? std::exchange(m_stream, nullptr)->streamFree(0) : nullptr; }

    // A copy of the bytes written.
    std::vector<uint8_t> bytes() const {
        const uint8_t* begin = data();
        return begin ? std::vector<uint8_t>(begin, begin + size()) : std::vector<uint8_t>{};
    }

    // Inserts count zero bytes at offset, moving every later byte up (the position follows). The stream
    // grows by a seek past its end; then the later bytes move up and the gap is cleared.
    bool insertZeros(std::size_t offset, std::size_t count) {
        const std::size_t oldSize = size();
        const std::size_t saved = position();
        if (offset > oldSize || !seek(oldSize + count)) return false;
        uint8_t* bytes = data();
        std::memmove(bytes + offset + count, bytes + offset, oldSize - offset);
        std::memset(bytes + offset, 0, count);
        return seek(saved >= offset ? saved + count : saved);
    }

private:
    void release() {
        if (m_stream) m_stream->streamFree(1);
        m_stream = nullptr;
    }

    MemoryStream* m_stream = nullptr;
};

}  // namespace orvitex::assembler
