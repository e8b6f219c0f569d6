#pragma once
// The management requests the library exports (their messages are built by protocol/), and the
// texts of the link states.

#include <cstdint>
#include <string_view>

namespace tovik::tav {

std::string_view Layer2StateText(std::uint32_t state);
std::string_view Layer3StateText(std::uint32_t state);

}  // namespace tovik::tav
