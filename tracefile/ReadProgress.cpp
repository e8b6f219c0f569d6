/*
 * Counts GoOn calls down and, at every 1024th, passes the callback the bytes done and the total
 * over the passes. A refusal sets m_stopped, after which GoOn returns false without asking again.
 * With a callback, the constructors report once themselves, so work can stop before the first
 * record.
 */
#include "tracefile/ReadProgress.h"

#include <sys/stat.h>

namespace tovik::tracefile {

ReadProgress::ReadProgress(std::FILE* file, const platform::ProgressCallback& callback, unsigned pass, unsigned passes)
    : m_file(file), m_callback(callback)
{
    if (!m_callback)
        return;
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0 && info.st_size > 0)
        m_fileSize = static_cast<std::uint64_t>(info.st_size);
    // For a 1000-byte file in pass 1 of 2, position 500 is reported as 1500 of 2000.
    m_before = m_fileSize * pass;
    m_total = m_fileSize * (passes == 0 ? 1 : passes);
    m_stopped = !Report();
}

ReadProgress::ReadProgress(std::uint64_t size, const platform::ProgressCallback& callback)
    : m_callback(callback), m_fileSize(size), m_total(size)
{
    if (m_callback)
        m_stopped = !Report(0);
}

bool ReadProgress::ReportDue()
{
    if (!m_callback || m_stopped || --m_countdown != 0)
        return false;
    m_countdown = kRecordsPerReport;
    return true;
}

// Needs the constructor that takes a file, as the position comes from m_file.
bool ReadProgress::GoOn()
{
    if (ReportDue())
        m_stopped = !Report();
    return !m_stopped;
}

bool ReadProgress::GoOn(std::uint64_t position)
{
    if (ReportDue())
        m_stopped = !Report(position);
    return !m_stopped;
}

bool ReadProgress::Report()
{
    const long position = std::ftell(m_file);
    // ftell gives -1 on failure, which counts as 0.
    return Report(position > 0 ? static_cast<std::uint64_t>(position) : 0);
}

bool ReadProgress::Report(std::uint64_t position)
{
    std::uint64_t done = position;
    if (done > m_fileSize)
        done = m_fileSize;  // the file grew since it was measured
    return m_callback(m_before + done, m_total);
}

}  // namespace tovik::tracefile
