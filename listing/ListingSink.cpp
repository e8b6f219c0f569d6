/*
 * Converts the line ends of listing text and passes it to a stdio stream, by write(2) where the
 * stream has a descriptor and by fwrite otherwise. Write converts into m_pending, and HandOver
 * empties that buffer when a batch is full, when the mode wants one write per call, on Flush and
 * on destruction. The first failure sets m_failed, which nothing resets, and from then on no more
 * text is sent.
 */
#include "listing/ListingSink.h"

#include "platform/ByteText.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovik::listing {
namespace {

constexpr std::size_t kBatchSize = 64 * 1024;

void AppendWithLineEnding(std::string& out, std::string_view text, LineEnding ending)
{
    if (ending == LineEnding::LineFeed) {
        out.append(text);
        return;
    }
    if (ending == LineEnding::Terminal) {
        platform::AppendVisibleControlOctets(out, text);
        return;
    }
    // For "a\nb" the first pass finds the line feed at 1, appends "a" and CR LF and drops two
    // characters; the second finds none and appends "b".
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

// As large as an unprivileged process may make a pipe's buffer by default.
constexpr int kPipeBufferSize = 1 << 20;

// The descriptor to write to, or -1 to write through the stream; the stream's buffer is emptied.
int DescriptorOf(std::FILE* stream)
{
    // Bytes already in the stream's buffer must leave first, since write(2) bypasses it; if they
    // cannot, -1 keeps everything going through stdio.
    if (std::fflush(stream) != 0)
        return -1;
    const int descriptor = ::fileno(stream);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) == 0 && S_ISFIFO(info.st_mode) && ::fcntl(descriptor, F_GETPIPE_SZ) < kPipeBufferSize)
        ::fcntl(descriptor, F_SETPIPE_SZ, kPipeBufferSize);  // a refusal leaves the pipe as it was
    return descriptor;
}

}  // namespace

ListingSink::ListingSink(std::FILE* stream, LineEnding ending, SinkMode mode)
    : m_stream(stream), m_descriptor(DescriptorOf(stream)), m_ending(ending), m_mode(mode)
{
    if (mode == SinkMode::Batched)
        m_pending.reserve(kBatchSize + kBatchSize / 2);
}

ListingSink::~ListingSink()
{
    // The result is lost here, so a caller who needs it calls Flush first.
    HandOver();
}

bool ListingSink::Write(std::string_view text)
{
    if (m_failed)
        return false;
    // A large text without line ends to convert goes out as it is, without a copy.
    if (m_ending == LineEnding::LineFeed && m_descriptor >= 0 && text.size() >= kBatchSize) {
        // The collected text is older and must go out before this one.
        if (HandOver())
            m_failed = !WriteToDescriptor(text);
        return !m_failed;
    }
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
    if (m_descriptor >= 0) {
        m_failed = !WriteToDescriptor(m_pending);
    } else {
        const std::size_t written = std::fwrite(m_pending.data(), 1, m_pending.size(), m_stream);
        m_bytesWritten += written;
        m_failed = written != m_pending.size();
    }
    // Dropped on failure too: part of it may already be out, and sending it again would repeat
    // that part.
    m_pending.clear();
    return !m_failed;
}

bool ListingSink::WriteToDescriptor(std::string_view bytes)
{
    while (!bytes.empty()) {
        // One write may take only a part: of 100 bytes 60 may go, and the next pass sends the
        // other 40.
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        m_bytesWritten += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace tovik::listing
