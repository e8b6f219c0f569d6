#pragma once
// JSON string escaping for texts that are bytes: a byte of 0x80 or more leaves as the character
// U+0080-U+00FF (Latin-1), so nothing is lost or replaced.

#include <string>
#include <string_view>

namespace tovik::cli {

void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace tovik::cli
