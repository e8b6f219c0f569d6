#pragma once
// The banner line that both listings carry under the trace log's header text: the program and
// its version.

#include <string_view>

namespace tovik::listing {

std::string_view ListingBanner();

}  // namespace tovik::listing
