#include "platform/DataPaths.h"

#include <dlfcn.h>
#include <string>

namespace tovik::platform::detail {
namespace {

// Any object of this library tells dladdr which file the library was loaded from.
const char g_anchor = 0;

bool RunningInstalled()
{
    Dl_info info{};
    if (!::dladdr(&g_anchor, &info) || !info.dli_fname)
        return false;
    std::string library = info.dli_fname;
    std::string libdir = TOVIK_INSTALLED_LIBDIR;
    return library.size() > libdir.size() && library.compare(0, libdir.size(), libdir) == 0 &&
           library[libdir.size()] == '/';
}

}  // namespace

std::string ShippedDataPath(std::string_view relative)
{
    static const bool installed = RunningInstalled();
    std::string path = installed ? TOVIK_INSTALLED_DATADIR : TOVIK_SOURCE_RESDIR;
    path += '/';
    path += relative;
    return path;
}

}  // namespace tovik::platform::detail
