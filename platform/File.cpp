/*
 * Implements files with Win32-style share modes, byte-range locks and error numbers on top of
 * POSIX descriptors. File::Open registers each handle in a state shared by the handles on the same
 * inode; reads and writes then check that state's locks through GuardedIo, and Close takes the
 * handle's entries out again. Deleting and moving work on paths, but first consult the same state,
 * so an open handle that does not share deletion blocks them. These rules bind only handles opened
 * here in this process. Where both mutexes are needed, the table's is taken before a file's.
 */
#include "platform/File.h"

#include "platform/Event.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tovik::platform {

// Belongs to the file, not to one handle: the handles own it through shared_ptr, and it goes with
// the last of them.
struct File::Shared {
    struct Opener {
        std::uint64_t id;
        // Access and share are kept as the opener asked for them, because a later open is compared
        // against both.
        std::uint32_t access;
        std::uint32_t share;
    };
    struct Range {
        std::uint64_t offset;
        std::uint64_t length;
        // The id of the handle that took the lock. It lets that handle read and write its own
        // range, and lets Close drop what was never unlocked.
        std::uint64_t owner;
    };

    std::mutex mutex;  // guards openers and locks, and is held across a read or write
    std::condition_variable unlocked;  // a lock went
    std::vector<Opener> openers;
    std::vector<Range> locks;
};

namespace {

// Deletion counts as its own access right, as it does for the share modes.
constexpr std::uint32_t kAccessDelete = 0x00010000u;

using FileKey = std::pair<dev_t, ino_t>;

struct OpenFiles {
    std::mutex mutex;
    // Weak, so the table never keeps a file's state alive; expired entries are swept by the next
    // Open that reaches the table.
    std::map<FileKey, std::weak_ptr<File::Shared>> files;
    // Starts at 1, because 0 is what a closed or moved-from File carries as its id.
    std::uint64_t nextId = 1;
};

// The files this process has open, by device and inode: their handles share one state, which
// carries the share modes and the byte-range locks.
OpenFiles& OpenFileTable()
{
    static OpenFiles table;
    return table;
}

void SetError(ErrorCode* error, ErrorCode value)
{
    if (error)
        *error = value;
}

// The existing shared state of a file, or null when no handle is open on it here.
std::shared_ptr<File::Shared> FindShared(const struct stat& st)
{
    OpenFiles& table = OpenFileTable();
    std::lock_guard lock(table.mutex);
    auto it = table.files.find({st.st_dev, st.st_ino});
    // An entry whose handles are all closed may still be in the map; lock() then gives null, the
    // same answer as no entry.
    return it == table.files.end() ? nullptr : it->second.lock();
}

// True when a new open with (access, share) may coexist with an existing one, both ways round.
bool Compatible(std::uint32_t access, std::uint32_t share, const File::Shared::Opener& other)
{
    // A handle without read, write or delete access takes no part in sharing, either way round.
    constexpr std::uint32_t kDataAccess = kAccessRead | kAccessWrite | kAccessDelete;
    if (!(access & kDataAccess) || !(other.access & kDataAccess))
        return true;
    // Each wanted right needs its matching share bit. If a file is open for reading with only
    // kShareRead, a new open for writing fails here whatever it shares itself, as the first handle
    // did not grant kShareWrite.
    auto allowed = [](std::uint32_t wanted, std::uint32_t granted) {
        return (!(wanted & kAccessRead) || (granted & kShareRead)) &&
               (!(wanted & kAccessWrite) || (granted & kShareWrite)) &&
               (!(wanted & kAccessDelete) || (granted & kShareDelete));
    };
    return allowed(access, other.share) && allowed(other.access, share);
}

bool Overlaps(std::uint64_t offset, std::uint64_t length, const File::Shared::Range& range)
{
    // An empty range covers no byte, so it conflicts with nothing; the early return also keeps
    // length - 1 below from wrapping.
    if (length == 0 || range.length == 0)
        return false;
    // Compared as last-byte positions, so that ranges reaching the end of the offset space work.
    std::uint64_t last = offset + (length - 1) < offset ? UINT64_MAX : offset + (length - 1);
    std::uint64_t rangeLast =
        range.offset + (range.length - 1) < range.offset ? UINT64_MAX : range.offset + (range.length - 1);
    // Both ends are inclusive. Offset 10 with length 5 ends at 14, so it meets a range starting at
    // 14 but not one starting at 15. A sum that wraps was clamped to UINT64_MAX above.
    return offset <= rangeLast && range.offset <= last;
}

// Takes the shared state of path for an operation that needs delete access (a move or delete), or
// fails with a sharing violation. A file nobody has open here gives an empty lock.
ErrorCode LockForDelete(const std::string& path, std::shared_ptr<File::Shared>& shared,
                        std::unique_lock<std::mutex>& lock)
{
    struct stat st {};
    // lstat looks at a symbolic link itself, which is also what unlink and rename act on.
    if (::lstat(path.c_str(), &st) != 0)
        return ErrorForPath(errno, path);
    shared = FindShared(st);
    if (!shared)
        return kErrorSuccess;
    // Stays locked for the caller after a successful return, so no other handle on this file can
    // register, read or write between this check and the delete or move.
    lock = std::unique_lock(shared->mutex);
    // The request is made with all share bits, so only what the existing openers granted can
    // refuse it.
    for (const auto& opener : shared->openers)
        if (!Compatible(kAccessDelete, kShareRead | kShareWrite | kShareDelete, opener))
            return kErrorSharingViolation;
    return kErrorSuccess;
}

// Copies from into a new file to (which must not exist) for a move across file systems.
ErrorCode CopyToNewFile(const std::string& from, const std::string& to)
{
    // Works on plain descriptors and not on File: MoveFile may already hold the source's shared
    // mutex, which File::Open would try to lock a second time.
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return ErrorForPath(errno, from);
    struct stat st {};
    ::fstat(in, &st);
    // O_EXCL makes the creation fail if the target exists. It also means that the unlink at the
    // end can only hit a file this call made.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        // The error is worked out before close, which may overwrite errno. An existing target
        // gives kErrorAlreadyExists, as on the other routes of MoveFile.
        ErrorCode error = errno == EEXIST ? kErrorAlreadyExists : ErrorForPath(errno, to);
        ::close(in);
        return error;
    }
    ErrorCode error = kErrorSuccess;
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got < 0)
                error = ErrorFromErrno(errno);
            break;
        }
        // write may take less than it is offered, so the rest of the block is offered again from
        // done; an interrupted call leaves done as it was and is repeated.
        for (ssize_t done = 0; done < got && error == kErrorSuccess;) {
            ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR)
                error = ErrorFromErrno(errno);
            else if (put > 0)
                done += put;
        }
        if (error != kErrorSuccess)
            break;
    }
    // Some file systems report a failed write only at close, so its result decides whether the
    // copy counts, unless an earlier error is already held.
    if (::close(out) != 0 && error == kErrorSuccess)
        error = ErrorFromErrno(errno);
    ::close(in);
    if (error != kErrorSuccess)
        ::unlink(to.c_str());
    return error;
}

}  // namespace

ErrorCode ErrorForPath(int errnoValue, const std::string& path)
{
    if (errnoValue == ENOENT) {
        // Missing file or missing directory on the way to it?
        auto slash = path.find_last_of('/');
        // For "/a/b/c.txt" the parent tested is "/a/b". A name without a slash lies in the current
        // directory and "/x" in the root, so for these the file itself is taken as missing.
        if (slash != std::string::npos && slash != 0) {
            struct stat st {};
            std::string parent = path.substr(0, slash);
            if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return kErrorPathNotFound;
        }
        return kErrorFileNotFound;
    }
    return ErrorFromErrno(errnoValue);
}

File::File(int fd, std::string path, std::uint32_t access, std::uint64_t id, std::shared_ptr<Shared> shared)
    : m_fd(fd), m_position(0), m_id(id), m_path(std::move(path)), m_access(access), m_shared(std::move(shared))
{
}

// The id moves along with the descriptor, so the entries in the shared state stay valid and need
// no new registration. The source is left with the values Close would give it.
File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_position(std::exchange(other.m_position, std::nullopt)),
      m_id(std::exchange(other.m_id, 0)),
      m_path(std::move(other.m_path)),
      m_access(std::exchange(other.m_access, 0)),
      m_shared(std::move(other.m_shared))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        // The old descriptor, opener entry and locks must be released before their fields are
        // overwritten; afterwards nothing would know the id to remove them by.
        Close();
        m_fd = std::exchange(other.m_fd, -1);
        m_position = std::exchange(other.m_position, std::nullopt);
        m_id = std::exchange(other.m_id, 0);
        m_path = std::move(other.m_path);
        m_access = std::exchange(other.m_access, 0);
        m_shared = std::move(other.m_shared);
    }
    return *this;
}

File File::Open(const std::string& path, std::uint32_t access, std::uint32_t share, Disposition disposition,
                ErrorCode* error)
{
    const bool wantsWrite = (access & kAccessWrite) != 0;
    // Truncation needs a writable descriptor, so asking for it without write access is refused
    // before anything is opened.
    if (path.empty() || (disposition == Disposition::TruncateExisting && !wantsWrite)) {
        SetError(error, path.empty() ? kErrorPathNotFound : kErrorInvalidParameter);
        return File();
    }
    int flags = O_CLOEXEC;
    flags |= wantsWrite ? ((access & kAccessRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
    case Disposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case Disposition::CreateAlways:
    case Disposition::OpenAlways: flags |= O_CREAT; break;
    case Disposition::OpenExisting:
    case Disposition::TruncateExisting: break;
    }
    // O_CREAT on a read-only handle still needs the file to be creatable; POSIX allows it.
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        SetError(error, errno == EEXIST ? kErrorFileExists : ErrorForPath(errno, path));
        return File();
    }
    struct stat st {};
    // open accepts a directory for reading, so it has to be turned away here, with the same error
    // as a failed fstat.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetError(error, kErrorAccessDenied);
        return File();
    }

    std::shared_ptr<Shared> shared;
    std::uint64_t id = 0;
    {
        OpenFiles& table = OpenFileTable();
        std::lock_guard tableLock(table.mutex);
        // Must come before the slot reference is taken, as it could otherwise erase the very entry
        // that the reference points to.
        std::erase_if(table.files, [](const auto& entry) { return entry.second.expired(); });
        // A new key gets an empty weak_ptr, so a file seen for the first time and one whose state
        // has expired both reach the branch that makes a new state.
        auto& slot = table.files[{st.st_dev, st.st_ino}];
        shared = slot.lock();
        if (!shared) {
            shared = std::make_shared<Shared>();
            slot = shared;
        }
        id = table.nextId++;
        // The check and the push_back happen under one hold of this mutex, so two conflicting
        // opens cannot both pass. The table mutex is still held, which fixes the order table
        // first, file second.
        std::lock_guard sharedLock(shared->mutex);
        for (const auto& opener : shared->openers) {
            if (!Compatible(access, share, opener)) {
                ::close(fd);
                SetError(error, kErrorSharingViolation);
                return File();
            }
        }
        shared->openers.push_back({id, access, share});
    }
    File file(fd, path, access, id, std::move(shared));
    // Emptied only now that the sharing check has passed, so a refused open never truncates.
    if (disposition == Disposition::CreateAlways || disposition == Disposition::TruncateExisting) {
        if (wantsWrite && ::ftruncate(fd, 0) != 0) {
            SetError(error, ErrorFromErrno(errno));
            return File();
        }
    }
    SetError(error, kErrorSuccess);
    return file;
}

template <typename Io>
ErrorCode File::GuardedIo(std::optional<std::uint64_t> offset, std::size_t length, Io&& io)
{
    // Held until io() returns, so no lock can be granted over the range while the transfer is
    // running. The callbacks must therefore not call Lock, Unlock or Close, which take the same
    // mutex.
    std::lock_guard lock(m_shared->mutex);
    for (const auto& range : m_shared->locks) {
        // Transfers of no bytes and the handle's own locks are let through.
        if (length == 0 || range.owner == m_id)
            continue;
        if (!offset) {  // asked for only when another handle holds a lock
            std::uint64_t position = 0;
            // Seek takes no lock itself, so it can be called with the mutex held. The position
            // found is kept in offset for the remaining ranges.
            if (ErrorCode error = Seek(0, SeekOrigin::Current, &position))
                return error;
            offset = position;
        }
        if (Overlaps(*offset, length, range))
            return kErrorLockViolation;
    }
    return io();
}

namespace {

// Reads until size bytes or the end of the file; read(at, count) is one call of read or pread.
template <typename ReadCall>
ErrorCode ReadFully(ReadCall read, void* buffer, std::size_t size, std::size_t* bytesRead)
{
    std::size_t total = 0;
    while (total < size) {
        // One call may return less than asked, so the loop goes on until the buffer is full or a
        // call returns 0. Asking for 100 bytes with 60 left gives success and a count of 60, so
        // callers must look at the count.
        ssize_t got = read(static_cast<char*>(buffer) + total, size - total, total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ErrorFromErrno(errno);
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    if (bytesRead)
        *bytesRead = total;
    return kErrorSuccess;
}

}  // namespace

// Keeps the remembered position in step with the descriptor after sequential I/O. An empty
// m_position means unknown, and stays so until a Seek asks the system.
void File::Moved(ErrorCode error, std::size_t bytes)
{
    if (error != kErrorSuccess)
        m_position.reset();  // where a failed call left the descriptor is asked of it again
    else if (m_position)
        *m_position += bytes;
}

ErrorCode File::Read(void* buffer, std::size_t size, std::size_t* bytesRead)
{
    // Cleared first, so that each early return, a lock violation included, reports no bytes.
    if (bytesRead)
        *bytesRead = 0;
    if (!IsOpen())
        return kErrorInvalidHandle;
    if (!(m_access & kAccessRead))
        return kErrorAccessDenied;
    return GuardedIo(std::nullopt, size, [&]() -> ErrorCode {
        std::size_t got = 0;
        const ErrorCode error = ReadFully(
            [this](char* into, std::size_t count, std::size_t) { return ::read(m_fd, into, count); }, buffer, size,
            &got);
        // ReadFully sets got only on success. After an error the descriptor may have advanced by
        // an unknown amount, so the position is dropped and not counted on.
        Moved(error, got);
        if (bytesRead)
            *bytesRead = got;
        return error;
    });
}

ErrorCode File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!IsOpen())
        return kErrorInvalidHandle;
    if (!(m_access & kAccessRead))
        return kErrorAccessDenied;
    // The offset becomes a signed off_t for pread, where a larger value would turn negative.
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return kErrorNegativeSeek;
    return GuardedIo(offset, size, [&]() -> ErrorCode {
        return ReadFully(
            [this, offset](char* into, std::size_t count, std::size_t done) {
                // pread leaves the descriptor's own position alone, so Moved is not called and a
                // following Read goes on where the last one ended.
                return ::pread(m_fd, into, count, static_cast<off_t>(offset + done));
            },
            buffer, size, bytesRead);
    });
}

ErrorCode File::Write(const void* buffer, std::size_t size, std::size_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!IsOpen())
        return kErrorInvalidHandle;
    if (!(m_access & kAccessWrite))
        return kErrorAccessDenied;
    return GuardedIo(std::nullopt, size, [&]() -> ErrorCode {
        std::size_t total = 0;
        while (total < size) {
            ssize_t put = ::write(m_fd, static_cast<const char*>(buffer) + total, size - total);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                const ErrorCode error = ErrorFromErrno(errno);
                Moved(error, total);
                // Unlike a failed read, a failed write tells how far it came: if 60 of 100 bytes
                // went out before the error, the count is 60.
                if (bytesWritten)
                    *bytesWritten = total;
                return error;
            }
            total += static_cast<std::size_t>(put);
        }
        Moved(kErrorSuccess, total);
        if (bytesWritten)
            *bytesWritten = total;
        return kErrorSuccess;
    });
}

ErrorCode File::Seek(std::int64_t distance, SeekOrigin origin, std::uint64_t* newPosition)
{
    if (!IsOpen())
        return kErrorInvalidHandle;
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (origin == SeekOrigin::Begin && distance < 0)
        return kErrorNegativeSeek;
    if (origin == SeekOrigin::Current && distance == 0 && m_position) {  // only asked where it is
        if (newPosition)
            *newPosition = *m_position;
        return kErrorSuccess;
    }
    // A failed lseek does not move the descriptor, so the remembered position remains true on the
    // error return. Seeking -20 from the end of a 100-byte file gives 80.
    off_t position = ::lseek(m_fd, static_cast<off_t>(distance), whence);
    if (position < 0)
        return errno == EINVAL ? kErrorNegativeSeek : ErrorFromErrno(errno);
    m_position = static_cast<std::uint64_t>(position);
    if (newPosition)
        *newPosition = static_cast<std::uint64_t>(position);
    return kErrorSuccess;
}

ErrorCode File::Size(std::uint64_t* size) const
{
    if (!IsOpen())
        return kErrorInvalidHandle;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return ErrorFromErrno(errno);
    if (size)
        *size = static_cast<std::uint64_t>(st.st_size);
    return kErrorSuccess;
}

ErrorCode File::Flush()
{
    if (!IsOpen())
        return kErrorInvalidHandle;
    return ::fsync(m_fd) == 0 ? kErrorSuccess : ErrorFromErrno(errno);
}

ErrorCode File::SetEnd(std::uint64_t size)
{
    if (!IsOpen())
        return kErrorInvalidHandle;
    if (!(m_access & kAccessWrite))
        return kErrorAccessDenied;
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        return ErrorFromErrno(errno);
    // ftruncate does not move the descriptor, so it is placed at the new end explicitly; a later
    // sequential write then appends there.
    if (::lseek(m_fd, static_cast<off_t>(size), SEEK_SET) < 0) {
        m_position.reset();
        return ErrorFromErrno(errno);
    }
    m_position = size;
    return kErrorSuccess;
}

ErrorCode File::Lock(std::uint64_t offset, std::uint64_t length)
{
    if (!IsOpen())
        return kErrorInvalidHandle;
    std::lock_guard lock(m_shared->mutex);
    // The owner is not looked at: a handle cannot lock a range that overlaps one it holds already.
    for (const auto& range : m_shared->locks)
        if (Overlaps(offset, length, range))
            return kErrorLockViolation;
    m_shared->locks.push_back({offset, length, m_id});
    return kErrorSuccess;
}

ErrorCode File::Unlock(std::uint64_t offset, std::uint64_t length)
{
    if (!IsOpen())
        return kErrorInvalidHandle;
    std::lock_guard lock(m_shared->mutex);
    auto& locks = m_shared->locks;
    auto it = std::find_if(locks.begin(), locks.end(), [&](const Shared::Range& range) {
        // Only the exact range given to Lock matches. After locking offset 0 with length 100,
        // unlocking 0 with length 50 gives kErrorNotLocked and changes nothing.
        return range.owner == m_id && range.offset == offset && range.length == length;
    });
    if (it == locks.end())
        return kErrorNotLocked;
    locks.erase(it);
    m_shared->unlocked.notify_all();
    return kErrorSuccess;
}

// Waits until no other handle's lock overlaps the range; the handle's own locks do not count. The
// answer holds only for that moment, since the mutex is released on return, and a following read
// or write checks the locks again.
bool File::WaitUntilUnlocked(std::uint64_t offset, std::uint64_t length, std::uint32_t milliseconds) const
{
    if (!IsOpen())
        return false;
    std::unique_lock lock(m_shared->mutex);
    auto isFree = [&] {
        return std::none_of(m_shared->locks.begin(), m_shared->locks.end(), [&](const Shared::Range& range) {
            return range.owner != m_id && Overlaps(offset, length, range);
        });
    };
    // Handled apart because, taken as a number of milliseconds, kInfinite would end the wait after
    // about 49.7 days.
    if (milliseconds == kInfinite) {
        m_shared->unlocked.wait(lock, isFree);
        return true;
    }
    // The mutex is released while waiting, so Unlock and Close can get in. The result is the
    // condition's value at the end: false when the time ran out with the range still locked.
    return m_shared->unlocked.wait_for(lock, std::chrono::milliseconds(milliseconds), isFree);
}

void File::Close()
{
    if (!IsOpen())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        std::erase_if(m_shared->openers, [this](const Shared::Opener& opener) { return opener.id == m_id; });
        // Waiters are woken only when a lock really went, as closing a handle without locks frees
        // no range.
        if (std::erase_if(m_shared->locks, [this](const Shared::Range& range) { return range.owner == m_id; }) != 0)
            m_shared->unlocked.notify_all();
    }
    ::close(m_fd);
    m_fd = -1;
    m_position.reset();
    m_id = 0;
    m_access = 0;
    // Comes after the block above has released the mutex, as this may destroy the state that
    // contains it.
    m_shared.reset();
}

ErrorCode DeleteFile(const std::string& path)
{
    // Declared before the lock, so it is destroyed after it: the mutex lives inside this state and
    // must be unlocked while the state still exists.
    std::shared_ptr<File::Shared> shared;
    std::unique_lock<std::mutex> lock;
    if (ErrorCode error = LockForDelete(path, shared, lock))
        return error;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return kErrorAccessDenied;
    return ::unlink(path.c_str()) == 0 ? kErrorSuccess : ErrorForPath(errno, path);
}

ErrorCode MoveFile(const std::string& from, const std::string& to)
{
    std::shared_ptr<File::Shared> shared;
    std::unique_lock<std::mutex> lock;
    if (ErrorCode error = LockForDelete(from, shared, lock))
        return error;
    // RENAME_NOREPLACE lets the kernel test for an existing target and rename in one step, so a
    // target created meanwhile is not overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return kErrorSuccess;
    // Saved at once, because the calls on the way through the cases below may change errno.
    int renameError = errno;
    if (renameError == EEXIST)
        return kErrorAlreadyExists;
    if (renameError == EXDEV) {
        ErrorCode error = CopyToNewFile(from, to);
        // If the source cannot be removed, the copy is taken back, so that a failed move does not
        // leave two files.
        if (error == kErrorSuccess && ::unlink(from.c_str()) != 0) {
            error = ErrorFromErrno(errno);
            ::unlink(to.c_str());
        }
        return error;
    }
    if (renameError == ENOENT) {
        // The source was there a moment ago, so it is the destination's directory that is missing.
        struct stat st {};
        return ::lstat(from.c_str(), &st) == 0 ? kErrorPathNotFound : ErrorForPath(ENOENT, from);
    }
    if (renameError != EINVAL && renameError != ENOSYS && renameError != ENOTSUP)
        return ErrorForPath(renameError, to);
    // The file system cannot refuse to replace by itself: a hard link can, and never replaces.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? kErrorAlreadyExists : ErrorForPath(errno, to);
    // For a moment both names refer to the same file. If the old one cannot be removed, the new
    // one is dropped, and the file stays where it was.
    if (::unlink(from.c_str()) != 0) {
        ErrorCode error = ErrorFromErrno(errno);
        ::unlink(to.c_str());
        return error;
    }
    return kErrorSuccess;
}

}  // namespace tovik::platform
