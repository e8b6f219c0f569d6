/*
 * Builds management messages as byte vectors: a zeroed header with the data behind it, then the
 * header fields written in place. GSM and line messages share their first 12 bytes; line messages
 * add an addressing word, and trace control puts a mask after that. A link configuration body is
 * built on its own and becomes the data of a line message.
 */
#include "protocol/ManagementMessages.h"

#include "platform/ByteOrder.h"
#include "protocol/TavProtocol.h"

#include <algorithm>

namespace tovik::protocol {
namespace {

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
    // Link 0 gives 0x11, link 1 gives 0x11 + (1 << 8) = 0x111.
    WriteLe32(message.data() + kMsgOffAddressing, kAddressingBase + (std::uint32_t{link} << kAddressingLinkShift));
    return message;
}

// Tag, length and text padded so that the element fills a multiple of 4 bytes.
void AppendElement(std::vector<std::uint8_t>& body, std::uint8_t tag, std::string_view text)
{
    body.push_back(tag);
    body.push_back(static_cast<std::uint8_t>(text.size()));
    body.insert(body.end(), text.begin(), text.end());
    // The padding is counted on the whole body, so it fits the element only because the body is a
    // multiple of 4 before each one. A 5-character text takes 2 + 5 + 1 = 8 bytes.
    while (body.size() % 4 != 0)
        body.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> BuildGsmMessage(std::uint32_t command, std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> message = HeaderThenData(kGsmHeaderSize, data);
    WriteHeaderStart(message.data(), kModuleGsm, command);
    return message;
}

std::vector<std::uint8_t> BuildGsmOpenMessage()
{
    return BuildGsmMessage(kGsmOpen, kGsmOpenData);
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
    // The second text goes in ahead of the first, in rising tag order. With both texts empty the
    // body is 8 + 3 * 4 + 8 = 28 bytes.
    AppendElement(body, kLinkConfigTagSecond, second);
    AppendElement(body, kLinkConfigTagEmpty, {});
    AppendElement(body, kLinkConfigTagFirst, first);
    body.resize(body.size() + kLinkConfigTrailerSize, 0);
    return body;
}

}  // namespace tovik::protocol
