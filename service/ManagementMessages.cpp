#include "service/ManagementMessages.h"

#include "platform/ByteOrder.h"
#include "service/RequestChannel.h"
#include "service/TavProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tovik::tav {
namespace {

constexpr std::string_view kStateUnknownText = "State unknown";

constexpr std::array<std::string_view, 8> kLayer2StateTexts = {
    "TEI unassigned",         "Assign awaiting TEI", "Establish awaiting TEI",     "TEI assigned",
    "Awaiting establishment", "Awaiting release",    "Multiple frame established", "Timer recovery",
};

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
    std::uint32_t index = state & 0xFF;
    return index < N ? texts[index] : kStateUnknownText;
}

int CopyStateText(std::string_view text, char** buffer)
{
    if (!buffer || !*buffer)
        return 0;
    std::memcpy(*buffer, text.data(), text.size());
    (*buffer)[text.size()] = '\0';
    return static_cast<int>(text.size() + 1);
}

void WriteHeaderStart(std::uint8_t* header, std::uint16_t module, std::uint32_t opcode)
{
    WriteLe16(header + kMsgOffModule, module);
    WriteLe16(header + kMsgOffVersion, kMessageVersion);
    WriteLe32(header + kMsgOffOpcode, opcode);
    WriteLe32(header + kMsgOffStatus, 0);
}

// A zeroed header of headerSize bytes, then the data.
std::vector<std::uint8_t> HeaderThenData(std::size_t headerSize, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> message(headerSize + data.size(), 0);
    std::copy(data.begin(), data.end(), message.begin() + static_cast<std::ptrdiff_t>(headerSize));
    return message;
}

std::vector<std::uint8_t> LineMessage(std::size_t headerSize, std::uint32_t opcode, std::uint8_t link,
                                      std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> message = HeaderThenData(headerSize, data);
    WriteHeaderStart(message.data(), kModuleLine, opcode);
    WriteLe32(message.data() + kMsgOffAddressing, kAddressingBase + (std::uint32_t{link} << kAddressingLinkShift));
    return message;
}

// Tag, length and text padded so that the element fills a multiple of 4 bytes.
void AppendElement(std::vector<std::uint8_t>& body, std::uint8_t tag, std::string_view text)
{
    body.push_back(tag);
    body.push_back(static_cast<std::uint8_t>(text.size()));
    body.insert(body.end(), text.begin(), text.end());
    while (body.size() % 4 != 0)
        body.push_back(0);
}

std::string_view TextOrEmpty(const char* text)
{
    return text ? std::string_view(text) : std::string_view();
}

// Builds, writes and frees one message; the result is the write's.
int Send(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint16_t headerLength,
         const std::vector<std::uint8_t>& message)
{
    std::shared_ptr<OpenDevice> open = FindDevice(device);
    if (!open)
        return AsResult(platform::kErrorInvalidHandle);
    auto dataLength = static_cast<std::uint16_t>(message.size() - headerLength);
    return AsResult(WriteMessage(open->Handle(), registration, connection, kWriteClassManagement, headerLength,
                                 dataLength, message.data()));
}

int SendLine(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint32_t opcode,
             std::uint8_t link = 0)
{
    return Send(device, registration, connection, kLineHeaderSize, BuildLineMessage(opcode, link));
}

}  // namespace

std::vector<std::uint8_t> BuildGsmMessage(std::uint32_t command, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> message = HeaderThenData(kGsmHeaderSize, data);
    WriteHeaderStart(message.data(), kModuleGsm, command);
    return message;
}

std::vector<std::uint8_t> BuildLineMessage(std::uint32_t opcode, std::uint8_t link, std::span<const std::uint8_t> data)
{
    return LineMessage(kLineHeaderSize, opcode, link, data);
}

std::vector<std::uint8_t> BuildTraceControlMessage(std::uint32_t mask)
{
    std::vector<std::uint8_t> message = LineMessage(kTraceControlHeaderSize, kOpLineTraceControl, 0, {});
    WriteLe32(message.data() + kMsgOffTraceMask, mask);
    return message;
}

std::vector<std::uint8_t> BuildLinkConfigBody(std::string_view first, std::string_view second)
{
    std::vector<std::uint8_t> body(kLinkConfigFixed, kLinkConfigFixed + kLinkConfigFixedSize);
    AppendElement(body, kLinkConfigTagSecond, second);
    AppendElement(body, kLinkConfigTagEmpty, {});
    AppendElement(body, kLinkConfigTagFirst, first);
    body.resize(body.size() + kLinkConfigTrailerSize, 0);
    return body;
}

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
    return Send(device, registration, connection, kLineHeaderSize,
                BuildLineMessage(kOpLinkSetConfig, link, BuildLinkConfigBody(firstText, secondText)));
}

int TavLineTraceControlEnable(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                              std::uint32_t mask)
{
    return Send(device, registration, connection, kTraceControlHeaderSize, BuildTraceControlMessage(mask));
}

int TavLineTraceControlDisable(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    return Send(device, registration, connection, kTraceControlHeaderSize, BuildTraceControlMessage(0));
}

int GetL2LinkStateString(std::uint32_t state, char** text)
{
    return CopyStateText(Layer2StateText(state), text);
}

int GetL3LinkStateString(std::uint32_t state, char** text)
{
    return CopyStateText(Layer3StateText(state), text);
}
