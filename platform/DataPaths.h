#pragma once
// Internal to the platform library: where the files that ship with the program are.

#include <string>
#include <string_view>

namespace tovik::platform::detail {

// The shipped file or folder relative: under the installed data folder when this library runs
// from its installed place, else under res/ of the source tree it was built from.
std::string ShippedDataPath(std::string_view relative);

}  // namespace tovik::platform::detail
