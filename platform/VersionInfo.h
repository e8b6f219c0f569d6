#pragma once
// File version information: the VS_VERSIONINFO resource (RT_VERSION) of a PE file.
//
// Every read is checked against the bytes at hand; a truncated or malformed file, resource
// directory or version tree fails cleanly and is never read beyond its end.

#include "platform/Errors.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::platform {

// GetFileVersionInfoSize: the size of the file's version information, 0 when the file cannot be
// read (*error kErrorFileNotFound, ...), is not a PE file (kErrorBadExeFormat) or has no version
// resource (kErrorResourceTypeNotFound, kErrorResourceDataNotFound).
std::uint32_t GetFileVersionInfoSize(const std::string& path, ErrorCode* error = nullptr);

// GetFileVersionInfo: copies the version information, at most size bytes, into data.
bool GetFileVersionInfo(const std::string& path, std::uint32_t size, void* data, ErrorCode* error = nullptr);

// The version resource of a PE image in memory; false (and *error as above) when there is none.
bool ExtractVersionResource(std::span<const std::uint8_t> image, std::vector<std::uint8_t>& resource,
                            ErrorCode* error = nullptr);

// VerQueryValue for a text value, e.g. "\StringFileInfo\040904b0\FileVersion". Keys compare
// without regard to case. The text comes back as 8-bit (Latin-1, '?' for other characters).
bool QueryVersionString(std::span<const std::uint8_t> info, std::string_view subBlock, std::string& value);

// The fixed part (VS_FIXEDFILEINFO), which VerQueryValue gives for "\".
struct FixedFileInfo {
    std::uint32_t fileVersionMs = 0;
    std::uint32_t fileVersionLs = 0;
    std::uint32_t productVersionMs = 0;
    std::uint32_t productVersionLs = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0;
    std::uint32_t fileType = 0;
};
bool QueryFixedFileInfo(std::span<const std::uint8_t> info, FixedFileInfo& fixed);

}  // namespace tovik::platform
