/*
 * Translates between error vocabularies: POSIX errno values become the Win32 numbers of the
 * platform layer, and those numbers become short English phrases for users. Both lookups are
 * stateless and have a fallback, so an unlisted value still yields a usable result rather than a
 * failure of its own.
 */
#include "platform/Errors.h"

#include <cerrno>
#include <string_view>

namespace tovik::platform {

ErrorCode ErrorFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case 0: return kErrorSuccess;
    // ENOENT alone cannot tell a missing file from a missing directory on the way to it;
    // ErrorForPath in File.cpp tests the parent when the path is known.
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case EEXIST: return kErrorFileExists;
    case EINVAL: return kErrorInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case EROFS: return kErrorWriteProtect;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case EBUSY:
    case ETXTBSY: return kErrorSharingViolation;
    case EXDEV: return kErrorNotSameDevice;
    case ENOTSUP: return kErrorNotSupported;
    default: return kErrorGenFailure;
    }
}

std::string DescribeError(ErrorCode error)
{
    struct Description {
        ErrorCode error;
        std::string_view text;
    };
    static constexpr Description kDescriptions[] = {
        {kErrorFileNotFound, "No such file"},
        {kErrorPathNotFound, "No such directory"},
        {kErrorTooManyOpenFiles, "Too many open files"},
        {kErrorAccessDenied, "Permission denied"},
        {kErrorNotEnoughMemory, "Not enough memory"},
        {kErrorWriteProtect, "Read-only file system"},
        {kErrorSharingViolation, "In use by another program"},
        {kErrorLockViolation, "Locked by another program"},
        {kErrorFileExists, "File exists"},
        {kErrorDiskFull, "No space left on device"},
        {kErrorFilenameTooLong, "File name too long"},
        {kErrorAlreadyExists, "File exists"},
        {kErrorWaitTimeout, "Timed out"},
    };
    // The first match wins and its text is copied into the result. Success has no entry, so 0
    // comes out as "error 0".
    for (const Description& description : kDescriptions)
        if (description.error == error)
            return std::string(description.text);
    return "error " + std::to_string(error);
}

}  // namespace tovik::platform
