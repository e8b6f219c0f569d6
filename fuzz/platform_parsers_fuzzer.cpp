// Arbitrary bytes as a registry export and as a PE image: the .reg parser and the version
// resource reader take files from outside and must never read outside a buffer or crash.
#include "platform/MessageHooks.h"
#include "platform/Registry.h"
#include "platform/VersionInfo.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        tovik::platform::MessageHooks hooks;
        hooks.showMessage = [](std::string_view) {};
        tovik::platform::InstallMessageHooks(std::move(hooks));
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (tovik::platform::LoadRegistryText(bytes, "fuzz.reg")) {
        tovik::platform::RegistryKey key;
        if (tovik::platform::OpenRegistryKey(tovik::platform::RegistryRoot::LocalMachine, "Software", key) == 0) {
            char buffer[64];
            std::uint32_t type = 0;
            std::uint32_t bufferSize = sizeof buffer;
            key.QueryValue("Value", &type, buffer, &bufferSize);
            key.Close();
        }
    }

    std::vector<std::uint8_t> resource;
    if (tovik::platform::ExtractVersionResource({data, size}, resource)) {
        std::string value;
        tovik::platform::QueryVersionString(resource, "\\StringFileInfo\\040904b0\\FileVersion", value);
    }
    // The version tree reader on its own, fed directly.
    std::string value;
    tovik::platform::QueryVersionString({data, size}, "\\StringFileInfo\\040904b0\\ProductVersion", value);
    return 0;
}
