#pragma once
// Making a request block: the operation code and the registration value in place, every other
// byte 0.

#include "protocol/TavProtocol.h"

#include <cstdint>

namespace tovik::protocol {

RequestBlock NewRequestBlock(std::uint32_t operation, std::uint32_t registration);

}  // namespace tovik::protocol
