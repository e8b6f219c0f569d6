#pragma once
// A disk that fills up, for the tests: while it lives, the process may make no file longer than
// the given number of bytes. A write beyond it writes what fits and then fails (EFBIG), as a full
// disk does (ENOSPC); the signal the kernel would send for it is ignored meanwhile.

#include <csignal>
#include <sys/resource.h>

namespace tovik::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_signal)(int) = SIG_DFL;
};

}  // namespace tovik::test
