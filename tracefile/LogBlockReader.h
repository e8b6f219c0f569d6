#pragma once
// A file read from its current position in blocks through one buffer of its own, for a reader
// that takes its bytes once, front to back: a record of the file lies whole in the buffer however
// the blocks cut it, and no copy of the whole file is made. What the file no longer holds when a
// block is read (another process cut it short) is simply its end.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tovik::tracefile {

class LogBlockReader {
public:
    // The fd is not owned. Each read asks for at most blockSize bytes; at most maxSpan bytes are
    // asked for at once by Fill. Throws std::bad_alloc when the buffer cannot be had.
    LogBlockReader(int fd, std::size_t blockSize, std::size_t maxSpan);

    // Makes at least count (at most maxSpan) bytes from the current position lie together at
    // Data(), reading on as needed; returns how many lie there, fewer than count only at the end
    // of the file or after a failed read.
    std::size_t Fill(std::size_t count)
    {
        const std::size_t there = m_end - m_begin;
        return there >= count || m_atEnd ? there : ReadUpTo(count);
    }
    // The bytes from the current position; valid until the next Fill.
    const std::uint8_t* Data() const { return m_buffer.get() + m_begin; }
    // Moves the current position on by count bytes, at most as many as lie at Data().
    void Consume(std::size_t count);
    // How many bytes of the file lie before the current position.
    std::uint64_t Position() const { return m_position; }
    // A read failed (errno tells why); the bytes read before it stay.
    bool Failed() const { return m_failed; }

private:
    std::size_t ReadUpTo(std::size_t count);
    bool ReadBlock();

    int m_fd;
    std::size_t m_blockSize;
    std::size_t m_capacity;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::size_t m_begin = 0;  // the current position in the buffer
    std::size_t m_end = 0;    // the end of what was read into it
    std::uint64_t m_position = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

}  // namespace tovik::tracefile
