#pragma once
// The in-memory trace record: the record's header octets and data, and the summary texts its
// kind's decoder produced once, when the record was built. Windows and the text listing only read
// these texts; nothing decodes raw bytes for display.
//
// Kinds by record type: 1 ASCII ("ASC"), 2 hex (no kind tag), 3 D channel ("DCH"), 4-6 opaque
// ("BCH", "PPP", "X25"), 7 layer 1 ("L1"). One class serves them all, by the record type.
//
// A million records stay small: a record is one variable-sized block, without a vtable or an
// allocator pointer, laid out as
//
//   fixed part (20 bytes)  data  texts  [padding to 2]  elements (12 bytes each)  mnemonics
//
// The texts that are laid out per record (address, N(S), N(R), call reference, each of one fixed
// width when present, then the message) are stored; the static ones (source, frame type, P/F, a
// Q.931 message name, element names) are taken from the protocol tables when asked for. An ASCII
// message that begins with the record's data shares those bytes and stores only its rest.
//
// Records are built by RecordBuilder (RecordFactory.h) into memory it sized; they are trivially
// destructible and never copied.

#include "trace/CDecodedElement.h"
#include "tracefile/TraceFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovik::trace {

struct FrameDecode;

// The summary texts, in the order the getters list them.
enum class SummaryText : std::uint8_t {
    Source,
    Address,
    FrameType,
    PollFinal,
    SendSeq,
    RecvSeq,
    CallRef,
    Message,
};
inline constexpr std::size_t kSummaryTextCount = 8;

// The alignment of a record's block.
inline constexpr std::size_t kRecordAlignment = 2;

// What a record keeps, gathered by the builder before the record is placed.
struct RecordParts {
    tracefile::RecordView raw;
    std::span<const std::uint8_t> data;   // the kept data (an ASCII record's final 0 left out)
    bool fromNetwork = false;             // D channel: the source is "NT"
    bool hasLayer3 = false;
    char pollFinal = 0;                   // '0', '1' or 0
    int namedMessageType = -1;            // the message is this type's table name
    // The laid-out texts: address, N(S), N(R), call reference (empty or of their fixed widths).
    std::string_view address, sendSeq, recvSeq, callRef;
    std::string_view message;             // when not a table name
    const FrameDecode* elements = nullptr;  // its elements and their mnemonics
    // Found by SizeFor: the part of the message the record stores, and whether it follows the data.
    std::string_view storedMessage;
    bool messageInData = false;
};

class CTraceRecord {
public:
    CTraceRecord(const CTraceRecord&) = delete;
    CTraceRecord& operator=(const CTraceRecord&) = delete;

    // The bytes a record of these parts takes (completing the parts), and placing it at place
    // (aligned, of that size).
    static std::size_t SizeFor(RecordParts& parts);
    static CTraceRecord* Place(void* place, const RecordParts& parts);
    // The bytes this record takes from its first byte.
    std::size_t Size() const;

    std::uint16_t GetSequence() const { return HeaderWord(tracefile::kOffSequence); }
    std::uint16_t GetRecordType() const { return HeaderWord(tracefile::kOffType); }
    std::uint8_t GetHour() const { return HeaderOctet(tracefile::kOffHour); }
    std::uint8_t GetMinute() const { return HeaderOctet(tracefile::kOffMinute); }
    std::uint8_t GetSecond() const { return HeaderOctet(tracefile::kOffSecond); }
    std::uint8_t GetHundredths() const { return HeaderOctet(tracefile::kOffHundredths); }
    std::uint8_t GetBChannel() const { return HeaderOctet(tracefile::kOffBChannel); }
    std::uint8_t GetLine() const { return HeaderOctet(tracefile::kOffLine); }

    std::uint32_t GetDataLength() const { return m_dataLength; }
    const std::uint8_t* GetData() const { return reinterpret_cast<const std::uint8_t*>(this) + sizeof(CTraceRecord); }

    int FormatHexDump(std::string& out) const;
    std::string GetKindTag() const;
    std::string GetSource() const { return std::string(TextView(SummaryText::Source)); }
    std::string GetAddress() const { return std::string(TextView(SummaryText::Address)); }
    std::string GetFrameType() const { return std::string(TextView(SummaryText::FrameType)); }
    std::string GetPollFinal() const { return std::string(TextView(SummaryText::PollFinal)); }
    std::string GetSendSeq() const { return std::string(TextView(SummaryText::SendSeq)); }
    std::string GetRecvSeq() const { return std::string(TextView(SummaryText::RecvSeq)); }
    std::string GetCallRef() const { return std::string(TextView(SummaryText::CallRef)); }
    std::string GetMessage() const { return std::string(TextView(SummaryText::Message)); }
    int HasLayer3() const { return (m_flags & kHasLayer3) != 0 ? 1 : 0; }
    int GetElementCount() const { return m_elementCount; }
    const CDecodedElement* GetElementAt(int index) const;

    // A summary text without a copy; empty where the kind has no such text.
    std::string_view TextView(SummaryText which) const;

private:
    // m_flags
    static constexpr std::uint8_t kFromNetwork = 0x01;
    static constexpr std::uint8_t kHasLayer3 = 0x02;
    static constexpr std::uint8_t kMessageInData = 0x04;  // the message begins with the data
    // m_texts: which laid-out texts are stored, and the P/F (2 bits: none, "0", "1")
    static constexpr std::uint8_t kHasAddress = 0x01;
    static constexpr std::uint8_t kHasSendSeq = 0x02;
    static constexpr std::uint8_t kHasRecvSeq = 0x04;
    static constexpr std::uint8_t kHasCallRef = 0x08;
    static constexpr unsigned kPollFinalShift = 4;
    // m_messageType when the message is stored, not a table name
    static constexpr std::uint8_t kStoredMessage = 0xFF;

    CTraceRecord() = default;

    // The kept header octets are those from the type to the line: the total length follows from
    // the data and the two reserved octets are read by nobody.
    static constexpr std::size_t kFirstKeptOctet = tracefile::kOffType;
    static constexpr std::size_t kKeptOctets = tracefile::kOffLine + 1 - kFirstKeptOctet;

    std::uint8_t HeaderOctet(std::size_t offset) const { return m_header[offset - kFirstKeptOctet]; }
    std::uint16_t HeaderWord(std::size_t offset) const
    {
        return static_cast<std::uint16_t>(HeaderOctet(offset) | (HeaderOctet(offset + 1) << 8));
    }
    const char* Texts() const { return reinterpret_cast<const char*>(GetData()) + m_dataLength; }
    std::size_t LaidOutTextSize() const;
    std::size_t ElementsOffset() const;
    const CDecodedElement* Elements() const;

    std::uint8_t m_header[kKeptOctets];
    std::uint8_t m_flags = 0;
    std::uint8_t m_texts = 0;
    std::uint16_t m_dataLength = 0;
    std::uint16_t m_messageSize = 0;  // the stored part of the message
    std::uint16_t m_elementCount = 0;
    std::uint8_t m_messageType = kStoredMessage;
    std::uint8_t m_spare = 0;
};

}  // namespace tovik::trace
