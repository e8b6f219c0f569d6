#pragma once
// Files with a version resource, as the tests and the shipped product files need them: the
// version tree (VS_VERSIONINFO with one US English, Unicode string block and a translation) and a
// PE32 image whose one section holds a resource directory with that tree, which ends the file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tovik::tools {

using Bytes = std::vector<std::uint8_t>;
// The string block's values, key and text, in order.
using VersionStrings = std::vector<std::pair<std::string, std::string>>;

// Offsets of interest in PeImage.
inline constexpr std::size_t kPeOffset = 0x40;
inline constexpr std::size_t kSectionTable = kPeOffset + 24 + 224;
inline constexpr std::size_t kResourceFile = 0x200;
inline constexpr std::uint32_t kResourceRva = 0x1000;
inline constexpr std::size_t kDataEntry = 0x48;
inline constexpr std::size_t kVersionData = 0x58;

// CompanyName "Fenn Intl", FileVersion "1.28", ProductVersion "3.1.3" and a Comments text with a
// Latin-1 letter and control characters.
VersionStrings DefaultVersionStrings();

Bytes VersionBlock(const VersionStrings& strings = DefaultVersionStrings());
Bytes PeImage(const VersionStrings& strings = DefaultVersionStrings());

}  // namespace tovik::tools
