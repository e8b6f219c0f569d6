#pragma once
// Information element decoding: the name and the one-line rendering (mnemonic) of a variable-length
// Q.931 information element of codeset 0.

#include "trace/OctetReader.h"

#include <string>
#include <string_view>

namespace tovik::trace {

// Decodes the element whose identifier is the first octet of element; element runs on to the end of
// the frame, because some renderings read octets past the element's own length (they then belong
// to the next element, and are used as they are). Returns the element's laid-out name (static) and
// appends its mnemonic, which may be empty, to mnemonic.
std::string_view DecodeElement(const OctetReader& element, std::string& mnemonic);

}  // namespace tovik::trace
