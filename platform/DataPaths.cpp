#include "platform/DataPaths.h"

#include <dlfcn.h>
#include <string>

namespace tovik::platform::detail {
namespace {

// Any object of this library tells dladdr which file the library was loaded from.
const char g_anchor = 0;

// The folder this library's file is in; empty when dladdr cannot say.
std::string LibraryDirectory()
{
    Dl_info info{};
    if (!::dladdr(&g_anchor, &info) || !info.dli_fname)
        return {};
    std::string library = info.dli_fname;
    const auto slash = library.rfind('/');
    return slash == std::string::npos ? std::string(".") : library.substr(0, slash);
}

std::string ShippedDataDirectory()
{
    const std::string libraryDir = LibraryDirectory();
    if (libraryDir.empty() || libraryDir == TOVIK_BUILD_LIBDIR)
        return TOVIK_SOURCE_RESDIR;
    return libraryDir + "/" TOVIK_DATADIR_FROM_LIBDIR;
}

}  // namespace

std::string ShippedDataPath(std::string_view relative)
{
    static const std::string directory = ShippedDataDirectory();
    std::string path = directory;
    path += '/';
    path += relative;
    return path;
}

}  // namespace tovik::platform::detail
