#pragma once
// What the system asks of the platform about itself: its version and its system directory.

#include <cstdint>
#include <string>

namespace tovik::platform {

inline constexpr std::uint32_t kPlatformWin32s = 0;
inline constexpr std::uint32_t kPlatformWindows = 1;  // the Windows 95 family
inline constexpr std::uint32_t kPlatformWin32Nt = 2;  // the NT family

struct PlatformVersion {
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    std::string servicePack;
};

// GetVersionEx: false when the version cannot be determined. We always report the NT family.
bool GetPlatformVersion(PlatformVersion& version);

// For tests: report version instead, or fail when it is null, until ClearPlatformVersionOverride.
void OverridePlatformVersion(const PlatformVersion* version);
void ClearPlatformVersionOverride();

// GetSystemDirectory: $TOVIK_SYSTEM_DIR, else the system folder that ships with the program.
// Paths built from it in the original's way ("\drivers\fenntav.sys") are accepted by the version
// information functions, which take '\' as a separator.
std::string SystemDirectory();

}  // namespace tovik::platform
