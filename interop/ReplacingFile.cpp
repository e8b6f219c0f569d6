/*
 * Writes a file under a temporary name and renames it onto its target. Open creates the temporary
 * file, the caller fills the stream, and Commit closes and renames it; Discard, which the
 * destructor also runs, removes whatever was not committed.
 */
#include "interop/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tovik::interop {
namespace {

constexpr int kAttempts = 100;
constexpr mode_t kFileMode = 0666;  // less the umask, as any new file

std::string TemporaryName(const std::string& target, unsigned serial)
{
    return target + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string target) : m_target(std::move(target)) {}

ReplacingFile::~ReplacingFile()
{
    Discard();
}

bool ReplacingFile::Open()
{
    static std::atomic<unsigned> serial{0};
    Discard();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = TemporaryName(m_target, serial++);
        // O_EXCL refuses a name that exists, and the next serial is tried; any other error ends
        // the search at once.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            const int error = errno;
            ::close(fd);
            ::unlink(name.c_str());
            errno = error;
            return false;
        }
        m_temporary = std::move(name);
        m_released = false;
        return true;
    }
    errno = EEXIST;
    return false;
}

std::FILE* ReplacingFile::Release()
{
    // From here on the caller closes the stream, and has to before Commit, which then only
    // renames.
    m_released = true;
    return m_file;
}

bool ReplacingFile::Commit()
{
    if (m_temporary.empty())
        return false;
    bool written = true;
    if (!m_released && m_file)
        written = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (written && std::rename(m_temporary.c_str(), m_target.c_str()) == 0) {
        // An empty name means that there is nothing to remove, so the destructor unlinks nothing
        // after a commit.
        m_temporary.clear();
        return true;
    }
    const int error = errno;
    Discard();
    errno = error;
    return false;
}

void ReplacingFile::Discard()
{
    if (m_file && !m_released)
        std::fclose(m_file);
    m_file = nullptr;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

}  // namespace tovik::interop
