#pragma once
// The platform's result numbers. Every call of this layer reports failures with the Win32 error
// number the rest of the system expects, so results pass through the library exports unchanged.

#include <cstdint>
#include <string>

namespace tovik::platform {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrorSuccess = 0;
inline constexpr ErrorCode kErrorInvalidFunction = 1;
inline constexpr ErrorCode kErrorFileNotFound = 2;
inline constexpr ErrorCode kErrorPathNotFound = 3;
inline constexpr ErrorCode kErrorTooManyOpenFiles = 4;
inline constexpr ErrorCode kErrorAccessDenied = 5;
inline constexpr ErrorCode kErrorInvalidHandle = 6;
inline constexpr ErrorCode kErrorNotEnoughMemory = 8;
inline constexpr ErrorCode kErrorBadFormat = 11;
inline constexpr ErrorCode kErrorInvalidData = 13;
inline constexpr ErrorCode kErrorWriteProtect = 19;
inline constexpr ErrorCode kErrorNotSameDevice = 17;
inline constexpr ErrorCode kErrorGenFailure = 31;
inline constexpr ErrorCode kErrorSharingViolation = 32;
inline constexpr ErrorCode kErrorLockViolation = 33;
inline constexpr ErrorCode kErrorHandleEof = 38;
inline constexpr ErrorCode kErrorNotSupported = 50;
inline constexpr ErrorCode kErrorFileExists = 80;
inline constexpr ErrorCode kErrorInvalidParameter = 87;
inline constexpr ErrorCode kErrorDiskFull = 112;
inline constexpr ErrorCode kErrorInsufficientBuffer = 122;
inline constexpr ErrorCode kErrorInvalidName = 123;
inline constexpr ErrorCode kErrorNegativeSeek = 131;
inline constexpr ErrorCode kErrorDirNotEmpty = 145;
inline constexpr ErrorCode kErrorNotLocked = 158;
inline constexpr ErrorCode kErrorAlreadyExists = 183;
inline constexpr ErrorCode kErrorBadExeFormat = 193;
inline constexpr ErrorCode kErrorFilenameTooLong = 206;
inline constexpr ErrorCode kErrorMoreData = 234;
inline constexpr ErrorCode kErrorWaitTimeout = 258;
inline constexpr ErrorCode kErrorOperationAborted = 995;
inline constexpr ErrorCode kErrorIoIncomplete = 996;
inline constexpr ErrorCode kErrorIoPending = 997;
inline constexpr ErrorCode kErrorBadRegistryData = 1009;
inline constexpr ErrorCode kErrorDeviceNotConnected = 1167;
inline constexpr ErrorCode kErrorNotFound = 1168;
inline constexpr ErrorCode kErrorResourceDataNotFound = 1812;
inline constexpr ErrorCode kErrorResourceTypeNotFound = 1813;

// The Win32 number for a POSIX errno value; anything without a closer match is a general failure.
ErrorCode ErrorFromErrno(int errnoValue);

// A few words for a user on what the number means ("No space left on device"); "error N" for a
// number without words of its own.
std::string DescribeError(ErrorCode error);

}  // namespace tovik::platform
