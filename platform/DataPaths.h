#pragma once
// Internal to the platform library: where the files that ship with the program are.

#include <string>
#include <string_view>

namespace tovik::platform::detail {

// The shipped file or folder relative: under res/ of the source tree when this library runs from
// the build tree it was built in, else under the data folder of the installation the library was
// loaded from (found relative to the library's own file, so any install prefix works).
std::string ShippedDataPath(std::string_view relative);

}  // namespace tovik::platform::detail
