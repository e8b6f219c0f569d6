#pragma once
// Files with the sharing and locking rules of the original platform, emulated within the process.
//
// Share modes: every open file is entered in a registry keyed by device and inode, and an open
// whose access or share mode conflicts with a handle already open on the same file fails with
// kErrorSharingViolation. Byte-range locks belong to the handle that took them: another handle's
// read or write that touches locked bytes fails with kErrorLockViolation, the owner's own I/O
// goes through. Other processes see plain POSIX files and none of these rules.
//
// A File is one handle with its own position; use it from one thread at a time.

#include "platform/Errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tovik::platform {

// Access rights (a bit set).
inline constexpr std::uint32_t kAccessRead = 0x80000000u;
inline constexpr std::uint32_t kAccessWrite = 0x40000000u;

// What other handles on the same file may do while this one is open (a bit set); a move or delete
// of the file counts as delete access.
inline constexpr std::uint32_t kShareNone = 0;
inline constexpr std::uint32_t kShareRead = 1;
inline constexpr std::uint32_t kShareWrite = 2;
inline constexpr std::uint32_t kShareDelete = 4;

enum class Disposition {
    CreateNew,         // fails with kErrorFileExists when the file exists
    CreateAlways,      // creates or empties
    OpenExisting,      // fails with kErrorFileNotFound when it does not exist
    OpenAlways,        // opens or creates
    TruncateExisting,  // opens and empties; needs write access
};

enum class SeekOrigin { Begin, Current, End };

class File {
public:
    File() = default;
    ~File() { Close(); }
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens or creates path. On failure the File is closed and *error says why (kErrorFileNotFound,
    // kErrorPathNotFound, kErrorAccessDenied, kErrorSharingViolation, kErrorFileExists, ...).
    static File Open(const std::string& path, std::uint32_t access, std::uint32_t share, Disposition disposition,
                     ErrorCode* error = nullptr);

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    // Reads up to size bytes at the position; *bytesRead is 0 at the end of the file, which is
    // not an error. Fails with kErrorLockViolation when the range touches bytes another handle
    // has locked.
    ErrorCode Read(void* buffer, std::size_t size, std::size_t* bytesRead);
    // Reads up to size bytes at offset without moving the position (one call, for a reader that
    // follows a file); otherwise as Read.
    ErrorCode ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* bytesRead);
    // Writes all size bytes at the position (or fails); the same lock rule as Read.
    ErrorCode Write(const void* buffer, std::size_t size, std::size_t* bytesWritten = nullptr);

    ErrorCode Seek(std::int64_t distance, SeekOrigin origin, std::uint64_t* newPosition = nullptr);
    ErrorCode Size(std::uint64_t* size) const;
    ErrorCode Flush();
    // Cuts the file (or extends it with zeros) to size bytes and sets the position there; needs
    // write access.
    ErrorCode SetEnd(std::uint64_t size);

    // Locks length bytes from offset for this handle; fails with kErrorLockViolation when the
    // range overlaps one already locked by any handle. Unlock takes exactly a range that this
    // handle locked (kErrorNotLocked otherwise). Closing the handle releases its locks.
    ErrorCode Lock(std::uint64_t offset, std::uint64_t length);
    ErrorCode Unlock(std::uint64_t offset, std::uint64_t length);
    // Blocks until no other handle holds a lock that overlaps length bytes from offset, or the
    // time-out in milliseconds passes; true when none does. A reader that met a lock waits here
    // for the owner's unlock instead of trying again and again.
    bool WaitUntilUnlocked(std::uint64_t offset, std::uint64_t length, std::uint32_t milliseconds) const;

    void Close();

    struct Shared;  // what every handle on one file shares

private:
    File(int fd, std::string path, std::uint32_t access, std::uint64_t id, std::shared_ptr<Shared> shared);
    // Runs io with the shared state locked, unless the length bytes at offset (the position when
    // there is none) touch a range another handle has locked.
    template <typename Io>
    ErrorCode GuardedIo(std::optional<std::uint64_t> offset, std::size_t length, Io&& io);
    // Follows the position over a read or write of bytes that ended with error.
    void Moved(ErrorCode error, std::size_t bytes);

    int m_fd = -1;
    // The descriptor's position as this handle's own calls left it, so that asking for it costs
    // no call; empty after a call that failed part of the way, until a seek sets it again.
    std::optional<std::uint64_t> m_position;
    std::uint64_t m_id = 0;  // owner of this handle's locks
    std::string m_path;
    std::uint32_t m_access = 0;
    std::shared_ptr<Shared> m_shared;
};

// Deletes a file; kErrorSharingViolation while a handle that does not share delete access is open
// on it here.
ErrorCode DeleteFile(const std::string& path);

// Moves a file to a new name, also across file systems. Never replaces: when to exists the move
// fails with kErrorAlreadyExists and both files stay as they were.
ErrorCode MoveFile(const std::string& from, const std::string& to);

// The Win32 number for errno after a failed call on path; tells a missing file (2) from a
// missing directory on the way to it (3).
ErrorCode ErrorForPath(int errnoValue, const std::string& path);

}  // namespace tovik::platform
