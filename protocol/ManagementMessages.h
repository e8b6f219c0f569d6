#pragma once
// The management messages as they go to the driver: GSM and line headers with their data, the
// trace control header with its mask, and the tagged body of a link configuration. The library
// sends them; the driver's own client and its tests build the same bytes from here.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::protocol {

std::vector<std::uint8_t> BuildGsmMessage(std::uint32_t command, std::span<const std::uint8_t> data = {});
// The GSM open with the data it always carries.
std::vector<std::uint8_t> BuildGsmOpenMessage();

// A line request (link 0 addresses the line as a whole); trace control gets the 20-byte header
// with its mask.
std::vector<std::uint8_t> BuildLineMessage(std::uint32_t opcode, std::uint8_t link = 0,
                                           std::span<const std::uint8_t> data = {});
std::vector<std::uint8_t> BuildTraceControlMessage(std::uint32_t mask);

// The tagged body of a link configuration (the data part, trailer included). Each text must fit
// its one length octet (kLinkConfigMaxText).
std::vector<std::uint8_t> BuildLinkConfigBody(std::string_view first, std::string_view second);

}  // namespace tovik::protocol
