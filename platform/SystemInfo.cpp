/*
 * Answers version queries with one fixed NT version unless an override is in force, and takes the
 * system directory from the environment or else from the shipped data. Setting, clearing and
 * querying the override share one mutex-guarded state, so they may run on different threads.
 */
#include "platform/SystemInfo.h"

#include "platform/DataPaths.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace tovik::platform {
namespace {

struct Override {
    std::mutex mutex;
    bool active = false;
    std::optional<PlatformVersion> version;  // empty: the query fails
};

Override& CurrentOverride()
{
    static Override state;
    return state;
}

}  // namespace

bool GetPlatformVersion(PlatformVersion& version)
{
    {
        Override& state = CurrentOverride();
        std::lock_guard lock(state.mutex);
        if (state.active) {
            // An active override without a version is the simulated failure; the caller's version
            // stays untouched.
            if (!state.version)
                return false;
            version = *state.version;
            return true;
        }
    }
    // The NT generation the program was written for.
    version = PlatformVersion{4, 0, 1381, kPlatformWin32Nt, "Service Pack 6"};
    return true;
}

void OverridePlatformVersion(const PlatformVersion* version)
{
    Override& state = CurrentOverride();
    std::lock_guard lock(state.mutex);
    state.active = true;
    // Copies the version, so the caller's object need not outlive the call.
    state.version = version ? std::optional<PlatformVersion>(*version) : std::nullopt;
}

void ClearPlatformVersionOverride()
{
    Override& state = CurrentOverride();
    std::lock_guard lock(state.mutex);
    state.active = false;
    state.version.reset();
}

std::string SystemDirectory()
{
    if (const char* dir = std::getenv("TOVIK_SYSTEM_DIR"); dir && *dir)
        return dir;
    return detail::ShippedDataPath("system");
}

}  // namespace tovik::platform
