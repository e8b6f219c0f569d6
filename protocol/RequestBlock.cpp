/*
 * Starts a driver request from a zeroed block; the operation's own fields are left to the caller.
 */
#include "protocol/RequestBlock.h"

#include "platform/ByteOrder.h"

namespace tovik::protocol {

RequestBlock NewRequestBlock(std::uint32_t operation, std::uint32_t registration)
{
    RequestBlock block{};
    WriteLe32(block.data() + kReqOffOperation, operation);
    WriteLe32(block.data() + kReqOffRegistration, registration);
    return block;
}

}  // namespace tovik::protocol
