#include "tracefile/LogBlockReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tovik::tracefile {

LogBlockReader::LogBlockReader(int fd, std::size_t blockSize, std::size_t maxSpan)
    : m_fd(fd),
      m_blockSize(std::max<std::size_t>(blockSize, 1)),
      m_capacity(m_blockSize + maxSpan),
      m_buffer(std::make_unique_for_overwrite<std::uint8_t[]>(m_capacity))
{
}

std::size_t LogBlockReader::ReadUpTo(std::size_t count)
{
    while (m_end - m_begin < count && !m_atEnd)
        m_atEnd = !ReadBlock();
    return m_end - m_begin;
}

void LogBlockReader::Consume(std::size_t count)
{
    m_begin += count;
    m_position += count;
}

bool LogBlockReader::ReadBlock()
{
    // Room for a whole block behind what is still to be taken: its few bytes (less than the
    // largest span) move to the front.
    if (m_capacity - m_end < m_blockSize) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.get() + m_end, m_blockSize);
        if (got > 0) {
            m_end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        m_failed = got < 0;
        return false;
    }
}

}  // namespace tovik::tracefile
