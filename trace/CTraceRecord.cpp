#include "trace/CTraceRecord.h"

#include "platform/ByteText.h"

#include <cstring>
#include <type_traits>

namespace tovik::trace {
namespace {

constexpr std::size_t kDumpBytesPerLine = 16;
constexpr std::size_t kDumpHexEndColumn = 57;   // offset, bytes and one extra blank
constexpr std::size_t kDumpLineLength = 75;     // with the carriage return and line feed

void AppendHexLine(std::string& out, const std::uint8_t* bytes, std::size_t offset, std::size_t count)
{
    char line[kDumpLineLength];
    std::memset(line, ' ', sizeof line);
    line[0] = '0';
    line[1] = 'x';
    platform::PutHexDigits(line + 2, offset, 4);
    for (std::size_t i = 0; i < count; ++i) {
        platform::PutHexByte(line + 8 + 3 * i, bytes[i]);
        line[kDumpHexEndColumn + i] = platform::DumpCharacter(bytes[i]);
    }
    line[kDumpLineLength - 2] = '\r';
    line[kDumpLineLength - 1] = '\n';
    out.append(line, sizeof line);
}

}  // namespace

CTraceRecord::CTraceRecord(std::uint32_t dataLength, std::pmr::memory_resource* memory)
    : m_memory(memory),
      m_dataLength(dataLength),
      m_dataCapacity(dataLength),
      m_data(static_cast<std::uint8_t*>(memory->allocate(dataLength == 0 ? 1 : dataLength, 1)))
{
}

CTraceRecord::~CTraceRecord()
{
    m_memory->deallocate(m_data, m_dataCapacity == 0 ? 1 : m_dataCapacity, 1);
    if (m_block)
        m_memory->deallocate(m_block, m_blockSize, alignof(CDecodedElement));
}

void CTraceRecord::SetData(const std::uint8_t* bytes)
{
    if (m_dataLength != 0)
        std::memcpy(m_data, bytes, m_dataLength);
}

void CTraceRecord::SetHeader(const HeaderWords& words)
{
    m_header = words;
}

std::uint8_t CTraceRecord::HeaderOctet(std::size_t offset) const
{
    return static_cast<std::uint8_t>(m_header[offset / 4] >> (8 * (offset % 4)));
}

std::uint16_t CTraceRecord::GetSequence() const
{
    return static_cast<std::uint16_t>(HeaderOctet(tracefile::kOffSequence) |
                                      (HeaderOctet(tracefile::kOffSequence + 1) << 8));
}

std::uint16_t CTraceRecord::GetRecordType() const
{
    return static_cast<std::uint16_t>(HeaderOctet(tracefile::kOffType) | (HeaderOctet(tracefile::kOffType + 1) << 8));
}

int CTraceRecord::Decode(const tracefile::RecordView&, unsigned)
{
    return 0;
}

int CTraceRecord::FormatHexDump(std::string& out) const
{
    std::string dump;
    dump.reserve((m_dataLength + kDumpBytesPerLine - 1) / kDumpBytesPerLine * kDumpLineLength);
    for (std::size_t offset = 0; offset < m_dataLength; offset += kDumpBytesPerLine) {
        const std::size_t count = std::min<std::size_t>(kDumpBytesPerLine, m_dataLength - offset);
        AppendHexLine(dump, m_data + offset, offset, count);
    }
    out = std::move(dump);
    return 1;
}

void CTraceRecord::SplitText(const std::string& text)
{
    if (!m_spareTexts)
        m_spareTexts = std::make_unique<std::array<std::string, 2>>();
    const std::size_t lineFeed = text.find('\n');
    (*m_spareTexts)[1] = text.substr(0, lineFeed);
    (*m_spareTexts)[0] = lineFeed == std::string::npos ? std::string() : text.substr(lineFeed + 1);
}

std::string CTraceRecord::GetKindTag() const { return {}; }
std::string CTraceRecord::GetSource() const { return {}; }
std::string CTraceRecord::GetAddress() const { return {}; }
std::string CTraceRecord::GetFrameType() const { return {}; }
std::string CTraceRecord::GetPollFinal() const { return {}; }
std::string CTraceRecord::GetSendSeq() const { return {}; }
std::string CTraceRecord::GetRecvSeq() const { return {}; }
std::string CTraceRecord::GetCallRef() const { return {}; }
std::string CTraceRecord::GetMessage() const { return std::string(StoredText(SummaryText::Message)); }
int CTraceRecord::HasLayer3() const { return m_hasLayer3; }
int CTraceRecord::GetElementCount() const { return 0; }
const CDecodedElement* CTraceRecord::GetElementAt(int) const { return nullptr; }

std::string_view CTraceRecord::TextView(SummaryText which) const
{
    return StoredText(which);
}

std::string_view CTraceRecord::StoredText(SummaryText which) const
{
    const TextSpan span = m_textSpans[static_cast<std::size_t>(which)];
    if (span.size == 0)
        return {};
    return {m_block + span.begin, span.size};
}

CDecodedElement* CTraceRecord::StoreTexts(std::span<const std::string_view> pieces, const TextSpans& spans,
                                          std::uint32_t elementCount, const char** characters)
{
    static_assert(std::is_trivially_destructible_v<CDecodedElement>, "elements live in a plain character block");
    std::size_t chars = 0;
    for (std::string_view piece : pieces)
        chars += piece.size();
    constexpr std::size_t kAlign = alignof(CDecodedElement);
    const std::size_t elementsAt = (chars + kAlign - 1) / kAlign * kAlign;
    const std::size_t total = elementsAt + std::size_t{elementCount} * sizeof(CDecodedElement);
    if (m_block)
        m_memory->deallocate(m_block, m_blockSize, kAlign);
    m_blockSize = static_cast<std::uint32_t>(total == 0 ? 1 : total);
    m_block = static_cast<char*>(m_memory->allocate(m_blockSize, kAlign));
    char* at = m_block;
    for (std::string_view piece : pieces) {
        if (!piece.empty())
            std::memcpy(at, piece.data(), piece.size());
        at += piece.size();
    }
    m_textSpans = spans;
    m_elementCount = elementCount;
    m_elements = elementCount == 0 ? nullptr : reinterpret_cast<CDecodedElement*>(m_block + elementsAt);
    if (characters)
        *characters = m_block;
    return m_elements;
}

void CTraceRecord::StoreMessage(std::string_view message)
{
    // Longer than any rendering of a record's data can be; cut rather than wrap the span.
    message = message.substr(0, UINT16_MAX);
    TextSpans spans{};
    spans[static_cast<std::size_t>(SummaryText::Message)] = {0, static_cast<std::uint16_t>(message.size())};
    const std::string_view pieces[] = {message};
    StoreTexts(pieces, spans, 0, nullptr);
}

const CDecodedElement* CTraceRecord::ElementAt(int index) const
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_elementCount)
        return nullptr;
    return &m_elements[static_cast<std::size_t>(index)];
}

}  // namespace tovik::trace
