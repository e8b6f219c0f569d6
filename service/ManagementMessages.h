#pragma once
// The management messages the library writes to the driver: GSM and line headers, the link
// configuration body, and the texts of the link states.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::tav {

std::vector<std::uint8_t> BuildGsmMessage(std::uint32_t command, std::span<const std::uint8_t> data = {});

// A line request (link 0 addresses the line as a whole); trace control gets the 20-byte header
// with its mask.
std::vector<std::uint8_t> BuildLineMessage(std::uint32_t opcode, std::uint8_t link,
                                           std::span<const std::uint8_t> data = {});
std::vector<std::uint8_t> BuildTraceControlMessage(std::uint32_t mask);

// The tagged body of a link configuration (the data part, trailer included).
std::vector<std::uint8_t> BuildLinkConfigBody(std::string_view first, std::string_view second);

std::string_view Layer2StateText(std::uint32_t state);
std::string_view Layer3StateText(std::uint32_t state);

}  // namespace tovik::tav
