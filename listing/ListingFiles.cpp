#include "listing/ListingFiles.h"

#include "platform/MessageHooks.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tovik::listing {
namespace {

bool SameIdentity(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// How often a temporary name that is taken is followed by the next one.
constexpr int kTemporaryNameTries = 100;

std::atomic<unsigned> g_temporaryNumber{0};

std::string LexicallyWhole(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored).string();
}

// Creates a new empty file beside target, with its permissions when it exists (the umask's
// otherwise); its path, or empty when none can be created.
std::string CreateTemporaryBeside(const std::string& target, const struct stat* existing)
{
    const std::filesystem::path path(target);
    const std::string stem = "." + path.filename().string() + ".tmp";
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::filesystem::path candidate = path;
        candidate.replace_filename(stem + std::to_string(::getpid()) + "-" + std::to_string(g_temporaryNumber++));
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return std::string();
        }
        if (existing)
            ::fchmod(fd, existing->st_mode & 07777);
        ::close(fd);
        return candidate.string();
    }
    return std::string();
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target) : m_target(target), m_writePath(target)
{
    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    // A device or pipe is written as it is; a file that may not be written is not replaced either
    // (opening it in place fails, as it always did).
    if (exists && (!S_ISREG(info.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return;
    // A link to a listing is followed: the listing is replaced, the link stays.
    std::string place = target;
    struct stat link {};
    if (exists && ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        place = LexicallyWhole(target);
    std::string temporary = CreateTemporaryBeside(place, exists ? &info : nullptr);
    if (temporary.empty())
        return;  // written in place; opening it says why when that cannot be done either
    m_target = place;
    m_writePath = std::move(temporary);
}

ReplacementFile::~ReplacementFile()
{
    if (!m_done && !InPlace())
        ::unlink(m_writePath.c_str());
}

bool ReplacementFile::Commit()
{
    m_done = true;
    if (InPlace())
        return true;
    if (::rename(m_writePath.c_str(), m_target.c_str()) == 0)
        return true;
    const int error = errno;
    ::unlink(m_writePath.c_str());
    errno = error;
    return false;
}

void ReplacementFile::Discard()
{
    m_done = true;
    struct stat info {};
    if (::stat(m_writePath.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::unlink(m_writePath.c_str());
}

FilePtr OpenForReading(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    struct stat info {};
    if (file && ::fstat(::fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        file.reset();
        errno = EISDIR;
    }
    return file;
}

bool NamesOpenFile(const std::string& path, std::FILE* file)
{
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(::fileno(file), &open) == 0 && SameIdentity(named, open);
}

bool NameSameFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0)
        return SameIdentity(a, b);
    return LexicallyWhole(first) == LexicallyWhole(second);
}

bool IsRegularFile(std::FILE* file)
{
    struct stat info {};
    return ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool CloseFile(FilePtr& file)
{
    return std::fclose(file.release()) == 0;
}

void ShowMessageWithPath(std::string_view text, const std::string& path)
{
    std::string message(text);
    message += path;
    platform::ShowMessage(message);
}

}  // namespace tovik::listing
