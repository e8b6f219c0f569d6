/*
 * Sends management requests on an open connection and turns layer 2 and layer 3 state codes into
 * text. A request's message comes from the protocol builders and goes to Send, directly or through
 * SendLine, which finds the device and writes it. The result covers the write alone: the driver's
 * answer arrives later through the connection's monitor thread, which signals the exchange's
 * response event.
 */
#include "service/ManagementMessages.h"

#include "platform/ByteOrder.h"
#include "protocol/ManagementMessages.h"
#include "protocol/TavProtocol.h"
#include "service/RequestChannel.h"

#include <array>
#include <cstring>

namespace tovik::tav {
using namespace protocol;
namespace {

constexpr std::string_view kStateUnknownText = "State unknown";

// Indexed by Layer2State, so the order must follow its values 0 to 7; entry 6 belongs to
// kL2MultipleFrameEstablished.
constexpr std::array<std::string_view, 8> kLayer2StateTexts = {
    "TEI unassigned",         "Assign awaiting TEI", "Establish awaiting TEI",     "TEI assigned",
    "Awaiting establishment", "Awaiting release",    "Multiple frame established", "Timer recovery",
};

// Indexed by Layer3State, values 0 to 4, in the same way.
constexpr std::array<std::string_view, 5> kLayer3StateTexts = {
    "Layer 3 inactive",
    "Layer 3 initialization pending",
    "Layer 3 initialization request retrying",
    "Layer 3 active",
    "Layer 3 not initialized",
};

template <std::size_t N>
std::string_view StateText(const std::array<std::string_view, N>& texts, std::uint32_t state)
{
    // Only the low octet counts: 0x0106 selects entry 6, while 0xFF lies beyond both tables and
    // gives the unknown text.
    std::uint32_t index = state & 0xFF;
    return index < N ? texts[index] : kStateUnknownText;
}

// Copies into the caller's memory at *buffer and leaves the pointer unchanged. The size is not
// passed in, so the caller must provide room for the longest text and its terminator. The result
// counts the terminator, 14 for "State unknown"; 0 means there was no buffer.
int CopyStateText(std::string_view text, char** buffer)
{
    if (!buffer || !*buffer)
        return 0;
    std::memcpy(*buffer, text.data(), text.size());
    (*buffer)[text.size()] = '\0';
    return static_cast<int>(text.size() + 1);
}

std::string_view TextOrEmpty(const char* text)
{
    // A string_view must not be built from a null pointer, so a missing text becomes an empty one.
    return text ? std::string_view(text) : std::string_view();
}

// Builds, writes and frees one message; the result is the write's.
int Send(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint16_t headerLength,
         const std::vector<std::uint8_t>& message)
{
    // The shared reference keeps the OpenDevice object alive until the write has returned.
    std::shared_ptr<OpenDevice> open = FindDevice(device);
    if (!open)
        return AsResult(platform::kErrorInvalidHandle);
    // headerLength must not exceed the message size, or the subtraction wraps. A line
    // configuration has 20 bytes, 16 of them header, which leaves 4.
    auto dataLength = static_cast<std::uint16_t>(message.size() - headerLength);
    return AsResult(WriteMessage(open->Handle(), registration, connection, kWriteClassManagement, headerLength,
                                 dataLength, message.data()));
}

// For requests without data: the message is just the 16-byte header, so Send works out a data
// length of 0.
int SendLine(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint32_t opcode,
             std::uint8_t link = 0)
{
    return Send(device, registration, connection, kLineHeaderSize, BuildLineMessage(opcode, link));
}

}  // namespace

std::string_view Layer2StateText(std::uint32_t state)
{
    return StateText(kLayer2StateTexts, state);
}

std::string_view Layer3StateText(std::uint32_t state)
{
    return StateText(kLayer3StateTexts, state);
}

}  // namespace tovik::tav

// ---- Exports --------------------------------------------------------------------------------

using namespace tovik;
using namespace tovik::tav;
using namespace tovik::protocol;

// The last parameter is ignored. This ends only the GSM session; TeardownConnection waits for the
// answer and then still calls TavClose.
int TavGsmClose(TavDevice device, std::uint32_t registration, std::uint32_t connection, void*)
{
    return Send(device, registration, connection, kGsmHeaderSize, BuildGsmMessage(kGsmClose));
}

int TavLineEnable(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    return SendLine(device, registration, connection, kOpLineEnable);
}

int TavLineDisable(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    return SendLine(device, registration, connection, kOpLineDisable);
}

int TavLineGetStatus(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    return SendLine(device, registration, connection, kOpLineGetStatus);
}

int TavLineGetStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    return SendLine(device, registration, connection, kOpLineGetStatistics);
}

int TavLineZeroStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    return SendLine(device, registration, connection, kOpLineZeroStatistics);
}

int TavLinkGetStatus(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint8_t link)
{
    return SendLine(device, registration, connection, kOpLinkGetStatus, link);
}

int TavLinkGetStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint8_t link)
{
    return SendLine(device, registration, connection, kOpLinkGetStatistics, link);
}

int TavLinkZeroStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint8_t link)
{
    return SendLine(device, registration, connection, kOpLinkZeroStatistics, link);
}

int TavLineSetConfig(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint16_t value)
{
    std::uint8_t data[kLineConfigDataSize];
    // Widening to 32 bits leaves the upper two bytes 0: 0x0102 goes out as 02 01 00 00.
    WriteLe32(data, value);
    return Send(device, registration, connection, kLineHeaderSize, BuildLineMessage(kOpLineSetConfig, 0, data));
}

int TavLinkSetConfig(TavDevice device, std::uint32_t registration, std::uint32_t connection, const char* first,
                     const char* second, std::uint8_t link)
{
    std::string_view firstText = TextOrEmpty(first);
    std::string_view secondText = TextOrEmpty(second);
    // An element's length is one octet; a longer text could not be described truthfully.
    if (firstText.size() > kLinkConfigMaxText || secondText.size() > kLinkConfigMaxText)
        return AsResult(platform::kErrorInvalidParameter);
    // Two texts of 127 characters still fit one write: each element pads from 129 to 132 bytes,
    // the body is 8 + 132 + 4 + 132 + 8 = 284, and the header makes it 300 of at most 315.
    return Send(device, registration, connection, kLineHeaderSize,
                BuildLineMessage(kOpLinkSetConfig, link, BuildLinkConfigBody(firstText, secondText)));
}

int TavLineTraceControlEnable(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                              std::uint32_t mask)
{
    // The mask belongs to the header, so this message too has a data length of 0.
    return Send(device, registration, connection, kTraceControlHeaderSize, BuildTraceControlMessage(mask));
}

int TavLineTraceControlDisable(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    // Disabling uses the same opcode with no trace kind selected.
    return Send(device, registration, connection, kTraceControlHeaderSize, BuildTraceControlMessage(0));
}

int GetL2LinkStateString(std::uint32_t state, char** text)
{
    // The longest layer 2 text needs 27 bytes with its terminator.
    return CopyStateText(Layer2StateText(state), text);
}

int GetL3LinkStateString(std::uint32_t state, char** text)
{
    // The longest layer 3 text needs 40 bytes with its terminator.
    return CopyStateText(Layer3StateText(state), text);
}
