/*
 * Lays out a record and all its variable parts in one block of memory and reads them back. After
 * the fixed object come the data bytes, the laid-out texts, the stored part of the message, then
 * the aligned elements and their mnemonics. SizeFor must run before Place, since it also settles
 * how the message is stored. No offsets of these parts are kept except for the mnemonics: the
 * readers add up sizes and flags again. A change to the layout therefore has to be made in
 * SizeFor, Place, ElementsOffset, Size and TextView together.
 */
#include "trace/CTraceRecord.h"

#include "platform/ByteText.h"
#include "protocol/LapdFrame.h"
#include "trace/FrameDecode.h"
#include "trace/ProtocolTables.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace tovik::trace {
namespace {

// The columns follow from each other: the bytes start at 8 and take 3 each, so 8 + 48 + 1 gives
// 57, and 57 + 16 characters + 2 for the line end gives 75. A change to one needs the others
// changed.
constexpr std::size_t kDumpBytesPerLine = 16;
constexpr std::size_t kDumpHexEndColumn = 57;   // offset, bytes and one extra blank
constexpr std::size_t kDumpLineLength = 75;     // with the carriage return and line feed

void AppendHexLine(std::string& out, const std::uint8_t* bytes, std::size_t offset, std::size_t count)
{
    char line[kDumpLineLength];
    // Blanks first, so that a short last line still has its characters in the right column and its
    // full length.
    std::memset(line, ' ', sizeof line);
    line[0] = '0';
    line[1] = 'x';
    platform::PutHexDigits(line + 2, offset, 4);
    for (std::size_t i = 0; i < count; ++i) {
        // Byte 3 of a line, for example, has its digits at column 17 and its character at 60.
        platform::PutHexByte(line + 8 + 3 * i, bytes[i]);
        line[kDumpHexEndColumn + i] = platform::DumpCharacter(bytes[i]);
    }
    line[kDumpLineLength - 2] = '\r';
    line[kDumpLineLength - 1] = '\n';
    out.append(line, sizeof line);
}

// The laid-out texts of fixed width, in the order they are stored.
struct FixedText {
    std::uint8_t flag;
    std::size_t size;
};
constexpr std::size_t kAddressSize = 8;      // "%.2d-%.3d-%c" of a SAPI below 64 and a TEI below 128
constexpr std::size_t kSequenceSize = 3;     // "%.3d" of a sequence number below 128
constexpr std::size_t kCallRefSize = 6;      // "%c%.5ld"

constexpr std::size_t kElementAlignment = alignof(CDecodedElement);
static_assert(kElementAlignment <= kRecordAlignment && sizeof(CDecodedElement) % kElementAlignment == 0);
// Blocks are dropped without running destructors, so neither class may gain a member that owns
// something.
static_assert(std::is_trivially_destructible_v<CDecodedElement> && std::is_trivially_destructible_v<CTraceRecord>,
              "records live in plain memory");

std::size_t AlignedToElements(std::size_t offset)
{
    // Rounds up to the next multiple: with an alignment of 2, 37 becomes 38 and 38 stays.
    return (offset + kElementAlignment - 1) / kElementAlignment * kElementAlignment;
}

std::size_t LaidOutTextSizeOf(const RecordParts& parts)
{
    // A text that is present takes its full width whatever its length, and an empty one takes
    // nothing. An address and a send sequence alone need 8 + 3 = 11 bytes.
    const auto sized = [](std::string_view text, std::size_t size) { return text.empty() ? 0 : size; };
    return sized(parts.address, kAddressSize) + sized(parts.sendSeq, kSequenceSize) +
           sized(parts.recvSeq, kSequenceSize) + sized(parts.callRef, kCallRefSize);
}

// The stored part of the message: all of it, or what follows the data it begins with.
void FindStoredMessage(RecordParts& parts)
{
    // Longer than any rendering of a record's data can be; cut rather than wrap its size.
    const std::string_view message = parts.namedMessageType < 0 ? parts.message.substr(0, UINT16_MAX) : std::string_view();
    const std::size_t dataSize = parts.data.size();
    // The data can serve as the start of the message only if the rest lies directly behind it, so
    // no laid-out text may come between. The size tests come before memcmp, which would otherwise
    // read past a shorter message. With 10 data bytes that open a message of 12 characters, only
    // the last 2 are stored.
    parts.messageInData = dataSize != 0 && LaidOutTextSizeOf(parts) == 0 && message.size() >= dataSize &&
                          message.size() - dataSize <= UINT16_MAX &&
                          std::memcmp(message.data(), parts.data.data(), dataSize) == 0;
    parts.storedMessage = parts.messageInData ? message.substr(dataSize) : message;
}

std::size_t ElementCountOf(const RecordParts& parts)
{
    // The count is kept in 16 bits. SizeFor and Place both take it from here, so they agree on the
    // elements even when some are cut off.
    return parts.elements ? std::min<std::size_t>(parts.elements->elements.size(), UINT16_MAX) : 0;
}

}  // namespace

std::size_t CTraceRecord::SizeFor(RecordParts& parts)
{
    // Has to come first: it fills in storedMessage, which the sum below uses, and messageInData,
    // which Place reads later.
    FindStoredMessage(parts);
    std::size_t size = sizeof(CTraceRecord) + parts.data.size() + LaidOutTextSizeOf(parts) + parts.storedMessage.size();
    const std::size_t elements = ElementCountOf(parts);
    if (elements == 0)
        return size;
    // The gap for alignment is added only when elements follow.
    size = AlignedToElements(size) + elements * sizeof(CDecodedElement);
    for (std::size_t i = 0; i < elements; ++i)
        size += parts.elements->elements[i].mnemonic.size;
    return size;
}

CTraceRecord* CTraceRecord::Place(void* place, const RecordParts& parts)
{
    // The caller provides room of the size SizeFor gave for these same parts, aligned for a
    // record.
    auto* record = new (place) CTraceRecord();
    std::memcpy(record->m_header, parts.raw.Bytes() + kFirstKeptOctet, kKeptOctets);
    record->m_dataLength = static_cast<std::uint16_t>(parts.data.size());
    char* at = reinterpret_cast<char*>(record) + sizeof(CTraceRecord);
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (!parts.data.empty())
        std::memcpy(at, parts.data.data(), parts.data.size());
    at += parts.data.size();

    if (parts.fromNetwork)
        record->m_flags |= kFromNetwork;
    if (parts.hasLayer3)
        record->m_flags |= kHasLayer3;
    // The order here is the order in memory. TextView relies on it and on the flags rising in the
    // same order.
    const FixedText fixed[] = {{kHasAddress, kAddressSize},
                               {kHasSendSeq, kSequenceSize},
                               {kHasRecvSeq, kSequenceSize},
                               {kHasCallRef, kCallRefSize}};
    const std::string_view laidOut[] = {parts.address, parts.sendSeq, parts.recvSeq, parts.callRef};
    for (std::size_t i = 0; i < std::size(fixed); ++i) {
        if (laidOut[i].empty())
            continue;
        record->m_texts |= fixed[i].flag;
        // A shorter text is filled up with blanks and a longer one is cut, so that the next text
        // starts where the readers expect it. A call reference of 7 characters would lose its last
        // one.
        std::memset(at, ' ', fixed[i].size);
        std::memcpy(at, laidOut[i].data(), std::min(fixed[i].size, laidOut[i].size()));
        at += fixed[i].size;
    }
    // Two bits are enough: 0 for no poll/final text, 1 for "0" and 2 for "1". TextView turns them
    // back.
    const unsigned pollFinal = parts.pollFinal == '0' ? 1 : parts.pollFinal == '1' ? 2 : 0;
    record->m_texts |= static_cast<std::uint8_t>(pollFinal << kPollFinalShift);

    if (parts.namedMessageType >= 0) {
        // For a named type the octet is enough, because TextView looks the name up again; no
        // message characters are stored.
        record->m_messageType = static_cast<std::uint8_t>(parts.namedMessageType);
    } else {
        const std::string_view stored = parts.storedMessage;
        if (parts.messageInData)
            record->m_flags |= kMessageInData;
        record->m_messageSize = static_cast<std::uint16_t>(stored.size());
        if (!stored.empty())
            std::memcpy(at, stored.data(), stored.size());
        at += stored.size();
    }

    const std::size_t elements = ElementCountOf(parts);
    record->m_elementCount = static_cast<std::uint16_t>(elements);
    if (elements == 0)
        return record;
    // ElementsOffset reads the data length, the text flags and the message size, so these must be
    // set by now.
    auto* element = reinterpret_cast<CDecodedElement*>(reinterpret_cast<char*>(record) + record->ElementsOffset());
    char* mnemonics = reinterpret_cast<char*>(element + elements);
    const FrameDecode& decode = *parts.elements;
    for (std::size_t i = 0; i < elements; ++i, ++element) {
        const ElementDecode& decoded = decode.elements[i];
        const std::string_view mnemonic = decode.Text(decoded.mnemonic);
        // Counted from the element itself, not from the block. With 3 elements of 12 bytes and a
        // first mnemonic of 5 characters, the first lies at 36 and the second at 41 - 12 = 29.
        const auto mnemonicAt = static_cast<std::size_t>(mnemonics - reinterpret_cast<char*>(element));
        // A frame's elements and mnemonics stay far below 64 KiB; one that would not stays empty.
        const bool fits = mnemonicAt + mnemonic.size() <= UINT16_MAX;
        new (element) CDecodedElement(decoded, static_cast<std::uint16_t>(fits ? mnemonicAt : 0),
                                      static_cast<std::uint16_t>(fits ? mnemonic.size() : 0));
        if (!mnemonic.empty())
            std::memcpy(mnemonics, mnemonic.data(), mnemonic.size());
        mnemonics += mnemonic.size();
    }
    return record;
}

std::size_t CTraceRecord::LaidOutTextSize() const
{
    return ((m_texts & kHasAddress) != 0 ? kAddressSize : 0) + ((m_texts & kHasSendSeq) != 0 ? kSequenceSize : 0) +
           ((m_texts & kHasRecvSeq) != 0 ? kSequenceSize : 0) + ((m_texts & kHasCallRef) != 0 ? kCallRefSize : 0);
}

std::size_t CTraceRecord::ElementsOffset() const
{
    return AlignedToElements(sizeof(CTraceRecord) + m_dataLength + LaidOutTextSize() + m_messageSize);
}

const CDecodedElement* CTraceRecord::Elements() const
{
    return reinterpret_cast<const CDecodedElement*>(reinterpret_cast<const char*>(this) + ElementsOffset());
}

std::size_t CTraceRecord::Size() const
{
    if (m_elementCount == 0)
        return sizeof(CTraceRecord) + m_dataLength + LaidOutTextSize() + m_messageSize;
    // The mnemonics lie in the order of their elements and nothing follows them, so the end of the
    // last one is the end of the block.
    const CDecodedElement& last = Elements()[m_elementCount - 1];
    const std::string_view mnemonic = last.MnemonicView();
    return static_cast<std::size_t>(mnemonic.data() + mnemonic.size() - reinterpret_cast<const char*>(this));
}

int CTraceRecord::FormatHexDump(std::string& out) const
{
    const std::uint8_t* data = GetData();
    const std::size_t length = m_dataLength;
    std::string dump;
    // Rounded up to whole lines: 20 data bytes need 2 lines, or 150 characters.
    dump.reserve((length + kDumpBytesPerLine - 1) / kDumpBytesPerLine * kDumpLineLength);
    for (std::size_t offset = 0; offset < length; offset += kDumpBytesPerLine) {
        // A full line, or what is left: the second line of 20 bytes has 4.
        const std::size_t count = std::min<std::size_t>(kDumpBytesPerLine, length - offset);
        AppendHexLine(dump, data + offset, offset, count);
    }
    // Replaces what the caller had in out; a record without data gives an empty text.
    out = std::move(dump);
    return 1;
}

std::string CTraceRecord::GetKindTag() const
{
    switch (GetRecordType()) {
    case tracefile::kRecordAscii: return "ASC";
    case tracefile::kRecordDChannel: return "DCH";
    case tracefile::kRecordBChannel: return "BCH";
    case tracefile::kRecordPpp: return "PPP";
    case tracefile::kRecordX25: return "X25";
    case tracefile::kRecordLayer1: return "L1";
    default: return {};
    }
}

const CDecodedElement* CTraceRecord::GetElementAt(int index) const
{
    // The pointer returned otherwise points into this block and is good for as long as the block
    // stays in place.
    if (index < 0 || index >= m_elementCount)
        return nullptr;
    return Elements() + index;
}

std::string_view CTraceRecord::TextView(SummaryText which) const
{
    // A clear kFromNetwork flag would read as the terminal side on any record, so the source is
    // given for D-channel records alone.
    const bool frame = GetRecordType() == tracefile::kRecordDChannel;
    const char* texts = Texts();
    // Where a laid-out text lies: behind the ones stored before it.
    const auto laidOut = [this, texts](std::uint8_t flag, std::size_t size) -> std::string_view {
        if ((m_texts & flag) == 0)
            return {};
        std::size_t at = 0;
        // Each earlier text counts only if it is there. A call reference lies at 14 behind all
        // three others, but at 8 when just the address precedes it.
        if (flag > kHasAddress && (m_texts & kHasAddress) != 0)
            at += kAddressSize;
        if (flag > kHasSendSeq && (m_texts & kHasSendSeq) != 0)
            at += kSequenceSize;
        if (flag > kHasRecvSeq && (m_texts & kHasRecvSeq) != 0)
            at += kSequenceSize;
        return {texts + at, size};
    };
    switch (which) {
    case SummaryText::Source:
        if (!frame)
            return {};
        return (m_flags & kFromNetwork) != 0 ? kSourceNetwork : kSourceTerminal;
    case SummaryText::Address: return laidOut(kHasAddress, kAddressSize);
    case SummaryText::FrameType:
        // The frame type is read from the data again, so the frame must reach as far as its
        // control octet.
        if (!frame || m_dataLength <= protocol::lapd::kControlOctet)
            return {};
        return FrameTypeName(GetData()[protocol::lapd::kControlOctet]);
    case SummaryText::PollFinal:
        switch ((m_texts >> kPollFinalShift) & 3) {
        case 1: return "0";
        case 2: return "1";
        default: return {};
        }
    case SummaryText::SendSeq: return laidOut(kHasSendSeq, kSequenceSize);
    case SummaryText::RecvSeq: return laidOut(kHasRecvSeq, kSequenceSize);
    case SummaryText::CallRef: return laidOut(kHasCallRef, kCallRefSize);
    case SummaryText::Message:
        if (m_messageType != kStoredMessage)
            return MessageTypeName(m_messageType);
        // The view starts in the data and runs on into the stored rest without a break, which
        // FindStoredMessage made sure of.
        if ((m_flags & kMessageInData) != 0)
            return {reinterpret_cast<const char*>(GetData()), std::size_t{m_dataLength} + m_messageSize};
        if (m_messageSize == 0)
            return {};
        return {texts + LaidOutTextSize(), m_messageSize};
    }
    return {};
}

}  // namespace tovik::trace
