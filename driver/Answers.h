#pragma once
// Reading the management messages the driver is sent and building the answers it returns: the
// request's header echoed with the status code at offset 8, followed by the answer's data.

#include "protocol/TavProtocol.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tovik::driver {

// Status codes of this driver's answers (0 is success).
inline constexpr std::uint32_t kStatusUnknownOpcode = 1;
inline constexpr std::uint32_t kStatusBadLink = 2;
inline constexpr std::uint32_t kStatusBadParameter = 3;

// Open and close response codes (0: opened, closed).
inline constexpr std::uint32_t kOpenResponseNoSuchAdapter = 2;
inline constexpr std::uint32_t kCloseResponseNoSuchConnection = 1;

struct ManagementMessage {
    std::uint16_t module = 0;                 // protocol::kModuleGsm or protocol::kModuleLine
    std::uint32_t opcode = 0;                 // GSM command or line opcode
    std::uint32_t addressing = 0;             // line messages
    unsigned link = 0;                        // second byte of the addressing word
    std::uint32_t traceMask = 0;              // trace control
    std::span<const std::uint8_t> header;
    std::span<const std::uint8_t> data;
};

// Nothing when the message is too short for the header it names or has an unknown module.
std::optional<ManagementMessage> ParseManagementMessage(std::span<const std::uint8_t> message,
                                                        std::uint16_t headerLength);

struct LinkConfigTexts {
    std::string first;   // element 0xFC
    std::string second;  // element 0xFA
};
// The tagged body of a link configuration; nothing when it is malformed.
std::optional<LinkConfigTexts> ParseLinkConfigBody(std::span<const std::uint8_t> data);

// A message as the driver queues it for a read. The lengths are those reported to the reader;
// only the first 316 bytes of a longer message fit in the read.
struct DriverMessage {
    std::vector<std::uint8_t> bytes;
    std::uint16_t headerLength = 0;
    std::uint16_t dataLength = 0;
    bool trace = false;
};

DriverMessage BuildAnswer(const ManagementMessage& request, std::uint32_t status,
                          std::span<const std::uint8_t> data = {});

// The data of the GSM open answer: module version, lines and links of the adapter.
std::vector<std::uint8_t> GsmOpenAnswerData(unsigned links);

}  // namespace tovik::driver
