#include "listing/ListingSink.h"

#include <cstring>

namespace tovik::listing {
namespace {

constexpr std::size_t kBatchSize = 64 * 1024;

void AppendWithLineEnding(std::string& out, std::string_view text, LineEnding ending)
{
    if (ending == LineEnding::LineFeed) {
        out.append(text);
        return;
    }
    while (!text.empty()) {
        const void* found = std::memchr(text.data(), '\n', text.size());
        if (found == nullptr) {
            out.append(text);
            return;
        }
        const auto line = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        out.append(text.data(), line);
        out.append("\r\n");
        text.remove_prefix(line + 1);
    }
}

}  // namespace

ListingSink::ListingSink(std::FILE* stream, LineEnding ending, SinkMode mode)
    : m_stream(stream), m_ending(ending), m_mode(mode)
{
    if (mode == SinkMode::Batched)
        m_pending.reserve(kBatchSize + kBatchSize / 2);
}

ListingSink::~ListingSink()
{
    HandOver();
}

bool ListingSink::Write(std::string_view text)
{
    if (m_failed)
        return false;
    AppendWithLineEnding(m_pending, text, m_ending);
    if (m_mode == SinkMode::OneWritePerCall || m_pending.size() >= kBatchSize)
        return HandOver();
    return true;
}

bool ListingSink::Flush()
{
    if (!HandOver())
        return false;
    if (std::fflush(m_stream) != 0)
        m_failed = true;
    return !m_failed;
}

bool ListingSink::HandOver()
{
    if (m_failed || m_pending.empty())
        return !m_failed;
    const std::size_t written = std::fwrite(m_pending.data(), 1, m_pending.size(), m_stream);
    m_bytesWritten += written;
    if (written != m_pending.size())
        m_failed = true;
    m_pending.clear();
    return !m_failed;
}

}  // namespace tovik::listing
