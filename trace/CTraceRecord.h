#pragma once
// The in-memory trace record: a copy of a trace record's data and header, and the summary texts
// that its kind's decoder produces once, when the record is built. Windows and the text listing
// only read these texts; nothing decodes raw bytes for display.
//
// Kinds by record type: 1 CAsciiTraceRecord ("ASC"), 2 CTraceRecord itself (hex), 3
// CDChannelTraceRecord ("DCH"), 4-6 COpaqueTraceRecord ("BCH", "PPP", "X25"), 7 CLayer1TraceRecord
// ("L1"). Texts are stored compactly in one block per record (a million records stay small).

#include "tracefile/TraceFormat.h"
#include "trace/CDecodedElement.h"

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>

namespace tovik::trace {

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

using HeaderWords = std::array<std::uint32_t, 6>;

class CTraceRecord {
public:
    // The data and texts come from the memory resource; a record list hands its arena down so
    // that a million records cost a million bump allocations and no allocator headers.
    explicit CTraceRecord(std::uint32_t dataLength,
                          std::pmr::memory_resource* memory = std::pmr::new_delete_resource());
    virtual ~CTraceRecord();
    CTraceRecord(const CTraceRecord&) = delete;
    CTraceRecord& operator=(const CTraceRecord&) = delete;

    void SetData(const std::uint8_t* bytes);
    void SetHeader(const HeaderWords& words);

    std::uint16_t GetSequence() const;
    std::uint16_t GetRecordType() const;
    std::uint8_t GetHour() const { return HeaderOctet(tracefile::kOffHour); }
    std::uint8_t GetMinute() const { return HeaderOctet(tracefile::kOffMinute); }
    std::uint8_t GetSecond() const { return HeaderOctet(tracefile::kOffSecond); }
    std::uint8_t GetHundredths() const { return HeaderOctet(tracefile::kOffHundredths); }
    std::uint8_t GetBChannel() const { return HeaderOctet(tracefile::kOffBChannel); }
    std::uint8_t GetLine() const { return HeaderOctet(tracefile::kOffLine); }

    std::uint32_t GetDataLength() const { return m_dataLength; }
    const std::uint8_t* GetData() const { return m_data; }

    // Decodes the record's summary texts from the whole, validated trace record.
    virtual int Decode(const tracefile::RecordView& raw, unsigned options);
    virtual int FormatHexDump(std::string& out) const;
    virtual void SplitText(const std::string& text);
    virtual std::string GetKindTag() const;
    virtual std::string GetSource() const;
    virtual std::string GetAddress() const;
    virtual std::string GetFrameType() const;
    virtual std::string GetPollFinal() const;
    virtual std::string GetSendSeq() const;
    virtual std::string GetRecvSeq() const;
    virtual std::string GetCallRef() const;
    virtual std::string GetMessage() const;
    virtual int HasLayer3() const;
    virtual int GetElementCount() const;
    virtual const CDecodedElement* GetElementAt(int index) const;

    // A summary text without a copy; empty where the kind's getter gives an empty text.
    std::string_view TextView(SummaryText which) const;

    // Where the record's memory comes from, and the size of the object itself when it was placed
    // there by the record factory.
    std::pmr::memory_resource* Memory() const { return m_memory; }
    std::size_t ObjectSize() const { return m_objectSize; }
    void SetObjectSize(std::size_t size) { m_objectSize = static_cast<std::uint16_t>(size); }

protected:
    // A summary text as a place in the record's characters; the longest text, an ASCII message
    // of 4976 bytes with every tab widened, stays well below 65536.
    struct TextSpan {
        std::uint16_t begin = 0;
        std::uint16_t size = 0;
    };
    using TextSpans = std::array<TextSpan, kSummaryTextCount>;

    // Stores, in one block, the characters (the pieces one after the other; spans point into them)
    // and room for elementCount elements, which the caller constructs at the returned place.
    // Returns the stored characters through characters.
    CDecodedElement* StoreTexts(std::span<const std::string_view> pieces, const TextSpans& spans,
                                std::uint32_t elementCount, const char** characters);
    // A record with one text only: its message.
    void StoreMessage(std::string_view message);
    std::string_view StoredText(SummaryText which) const;
    void ShortenData() { --m_dataLength; }
    void SetLayer3(bool hasLayer3) { m_hasLayer3 = hasLayer3 ? 1 : 0; }

    std::uint32_t ElementCount() const { return m_elementCount; }
    const CDecodedElement* ElementAt(int index) const;

private:
    std::uint8_t HeaderOctet(std::size_t offset) const;

    std::pmr::memory_resource* m_memory;
    std::uint32_t m_dataLength;
    std::uint32_t m_dataCapacity;
    std::uint8_t* m_data;
    std::uint32_t m_blockSize = 0;
    std::uint16_t m_objectSize = 0;
    std::uint8_t m_hasLayer3 = 0;
    HeaderWords m_header{};
    char* m_block = nullptr;  // the characters of the texts, then the elements (trivially destructible)
    TextSpans m_textSpans{};
    CDecodedElement* m_elements = nullptr;
    std::uint32_t m_elementCount = 0;
    std::unique_ptr<std::array<std::string, 2>> m_spareTexts;  // written by SplitText, read by nobody
};

}  // namespace tovik::trace
