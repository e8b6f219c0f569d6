/*
 * Turns received management messages into fields and builds the bytes of the replies.
 * ParseManagementMessage splits a message into header and data without copying, so the message's
 * buffer must outlive the result and any BuildAnswer call that uses it. ParseLinkConfigBody walks
 * a tagged body with ReadElement, which checks one element and moves the shared position on.
 */
#include "driver/Answers.h"

#include "platform/ByteOrder.h"
#include "platform/FieldReader.h"

namespace tovik::driver {

std::optional<ManagementMessage> ParseManagementMessage(std::span<const std::uint8_t> message,
                                                        std::uint16_t headerLength)
{
    if (headerLength > message.size() || headerLength < protocol::kGsmHeaderSize)
        return std::nullopt;
    const FieldReader header(message.first(headerLength));
    ManagementMessage parsed;
    parsed.module = header.Le16(protocol::kMsgOffModule).value_or(0);
    parsed.opcode = header.Le32(protocol::kMsgOffOpcode).value_or(0);
    parsed.header = message.first(headerLength);
    parsed.data = message.subspan(headerLength);
    // Returns before the line fields are read, so addressing, link and traceMask stay 0.
    if (parsed.module == protocol::kModuleGsm)
        return parsed;
    if (parsed.module != protocol::kModuleLine || headerLength < protocol::kLineHeaderSize)
        return std::nullopt;
    parsed.addressing = header.Le32(protocol::kMsgOffAddressing).value_or(0);
    parsed.link = (parsed.addressing >> protocol::kAddressingLinkShift) & protocol::kAddressingLinkMask;
    if (headerLength >= protocol::kTraceControlHeaderSize)
        parsed.traceMask = header.Le32(protocol::kMsgOffTraceMask).value_or(0);
    return parsed;
}

namespace {

// One element: tag, length, text, padding to a multiple of 4 bytes. Advances at past it.
bool ReadElement(std::span<const std::uint8_t> data, std::size_t& at, std::uint8_t tag, std::string* text)
{
    if (at + 2 > data.size() || data[at] != tag)
        return false;
    std::size_t length = data[at + 1];
    // The tag and length bytes count towards the padding: a length of 5 gives (2 + 5 + 3) / 4 * 4
    // = 8, a length of 2 gives 4. On failure at stays where it was.
    std::size_t padded = (2 + length + 3) / 4 * 4;
    if (at + padded > data.size() || length > protocol::kLinkConfigMaxText)
        return false;
    // Without a text to fill, the element has to be empty.
    if (text)
        text->assign(reinterpret_cast<const char*>(data.data() + at + 2), length);
    else if (length != 0)
        return false;
    at += padded;
    return true;
}

}  // namespace

std::optional<LinkConfigTexts> ParseLinkConfigBody(std::span<const std::uint8_t> data)
{
    if (data.size() < protocol::kLinkConfigFixedSize)
        return std::nullopt;
    for (std::size_t i = 0; i < protocol::kLinkConfigFixedSize; ++i)
        if (data[i] != protocol::kLinkConfigFixed[i])
            return std::nullopt;
    LinkConfigTexts texts;
    std::size_t at = protocol::kLinkConfigFixedSize;
    // The elements must come in this order, since each call starts where the one before it
    // stopped.
    if (!ReadElement(data, at, protocol::kLinkConfigTagSecond, &texts.second) ||
        !ReadElement(data, at, protocol::kLinkConfigTagEmpty, nullptr) ||
        !ReadElement(data, at, protocol::kLinkConfigTagFirst, &texts.first))
        return std::nullopt;
    // Only the trailer's presence is checked, not its bytes.
    if (data.size() < at + protocol::kLinkConfigTrailerSize)
        return std::nullopt;
    return texts;
}

DriverMessage BuildAnswer(const ManagementMessage& request, std::uint32_t status, std::span<const std::uint8_t> data)
{
    DriverMessage answer;
    answer.bytes.assign(request.header.begin(), request.header.end());
    // Overwrites the status in the copied header, so the request's header must reach past these 4
    // bytes.
    WriteLe32(answer.bytes.data() + protocol::kMsgOffStatus, status);
    answer.bytes.insert(answer.bytes.end(), data.begin(), data.end());
    answer.headerLength = static_cast<std::uint16_t>(request.header.size());
    answer.dataLength = static_cast<std::uint16_t>(data.size());
    return answer;
}

std::vector<std::uint8_t> GsmOpenAnswerData(unsigned links)
{
    // Four little-endian 16-bit values; for 2 links the bytes are 02 00 01 00 01 00 02 00.
    std::vector<std::uint8_t> data(8, 0);
    WriteLe16(data.data(), 2);      // management module version 2.1
    WriteLe16(data.data() + 2, 1);
    WriteLe16(data.data() + 4, 1);  // one line
    WriteLe16(data.data() + 6, static_cast<std::uint16_t>(links));
    return data;
}

}  // namespace tovik::driver
