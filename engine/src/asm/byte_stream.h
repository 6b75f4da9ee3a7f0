// A growable byte buffer with a write position and an error flag, for the code and debug streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace orvitex::assembler {

// Writes go to the position and raise the size past it. A growth that fails sets the error flag
// and writes nothing; the compile driver tests the flag once at the end.
class ByteStream {
public:
    explicit ByteStream(std::size_t reserve = 0) {
        try {
            m_bytes.reserve(reserve);
        } catch (const std::bad_alloc&) {
            m_error = true;
        }
    }

    bool write(const void* data, std::size_t count) {
        if (m_position == m_bytes.size()) return append(static_cast<const uint8_t*>(data), count);
        if (!makeRoom(count)) return false;
        if (count != 0) std::memcpy(m_bytes.data() + m_position, data, count);
        m_position += count;
        return true;
    }
    bool writeU8(uint8_t v) { return write(&v, 1); }
    bool writeU16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        return write(b, 2);
    }
    bool writeU32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return write(b, 4);
    }
    bool writeU64(uint64_t v) { return writeU32(uint32_t(v)) && writeU32(uint32_t(v >> 32)); }

    // Moves the position; a position past the size fills the gap with zero bytes.
    bool seek(std::size_t position) {
        if (position > m_bytes.size()) {
            m_position = m_bytes.size();
            if (!makeRoom(position - m_bytes.size())) return false;
        }
        m_position = position;
        return true;
    }

    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_position; }
    bool failed() const { return m_error; }
    uint8_t* data() { return m_bytes.data(); }
    const uint8_t* data() const { return m_bytes.data(); }
    std::vector<uint8_t>& bytes() { return m_bytes; }

    // Inserts count zero bytes at offset, moving every later byte up (the position follows).
    bool insertZeros(std::size_t offset, std::size_t count) {
        try {
            m_bytes.insert(m_bytes.begin() + std::ptrdiff_t(offset), count, uint8_t(0));
        } catch (const std::bad_alloc&) {
            m_error = true;
            return false;
        }
        if (m_position >= offset) m_position += count;
        return true;
    }

private:
    // A write at the end appends the bytes at once, without zero-filling them first.
    bool append(const uint8_t* data, std::size_t count) {
        if (count == 0) return true;
        try {
            m_bytes.insert(m_bytes.end(), data, data + count);
        } catch (const std::bad_alloc&) {
            m_error = true;
            return false;
        }
        m_position += count;
        return true;
    }

    bool makeRoom(std::size_t count) {
        std::size_t end = m_position + count;
        if (end <= m_bytes.size()) return true;
        try {
            m_bytes.resize(end);
        } catch (const std::bad_alloc&) {
            m_error = true;
            return false;
        }
        return true;
    }

    std::vector<uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_error = false;
};

}  // namespace orvitex::assembler
