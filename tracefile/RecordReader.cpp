#include "tracefile/RecordReader.h"

#include "platform/HugePages.h"
#include "platform/MessageHooks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovik::tracefile {
namespace {

constexpr std::size_t kRuleCount = static_cast<std::size_t>(RecordRule::InconsistentLayer1) + 1;
constexpr std::size_t kReaderKindCount = 3;

// Per reader, the message for each rule; empty where that reader does not check the rule.
// Rows follow ReaderKind, entries follow RecordRule.
constexpr std::array<std::array<std::string_view, kRuleCount>, kReaderKindCount> kRuleMessages{{
    {"", "This file is not a valid log file.", "Unknown Data Record Type", "Unuseable Data Record length",
     "Could not read data portion of record!", "Inconsistent record contents!", "Inconsistent ASCII Record!\n",
     "Inconsistent Hex Record!", "Inconsistent D-Channel Record!", "Inconsistent Layer-1 Record!"},
    {"", "This isn't a valid Log file!", "Unknown Data Record Type", "Unuseable Data Record length",
     "Could not read data portion of record!", "Inconsistent record contents!", "Inconsistent ASCII Record!\n",
     "Inconsistent Hex Record!", "Inconsistent D-Channel Record!", "Inconsistent Layer-1 Record!"},
    {"", "This isn't a valid Log file!", "", "", "Could not read data portion of record!", "",
     "Inconsistent ASCII Record!\n", "Inconsistent Hex Record!\n", "Inconsistent D-Channel Record!\n",
     "Inconsistent Layer-1 Record!\n"},
}};

std::size_t Index(ReaderKind reader)
{
    return static_cast<std::size_t>(reader);
}

std::size_t Index(RecordRule rule)
{
    return static_cast<std::size_t>(rule);
}

std::size_t ReadUpTo(std::FILE* file, std::uint8_t* buffer, std::size_t count)
{
    return std::fread(buffer, 1, count, file);
}

// The rules of CheckRecordHeader and CheckRecordContents, inline where a whole log is checked.
inline RecordRule HeaderRule(const std::uint8_t* header)
{
    // The type is checked before the length, so a record of type 0 is an unknown type whatever
    // its length says.
    const std::uint16_t type = ReadLe16(header + kOffType);
    if (type < kFirstRecordType || type > kLastRecordType)
        return RecordRule::UnknownType;
    const std::uint32_t total = ReadLe32(header + kOffTotalLength);
    if (total < kMinRecordLength || total > kMaxRecordLength)
        return RecordRule::UnusableLength;
    return RecordRule::Passed;
}

inline RecordRule ContentsRule(const std::uint8_t* record, std::uint32_t totalLength)
{
    if (ReadLe32(record + totalLength - kTrailerSize) != totalLength)
        return RecordRule::TrailerMismatch;
    switch (ReadLe16(record + kOffType)) {
    case kRecordAscii:
        return ReadLe32(record + kOffTextDataLength) + std::uint64_t{kTextRecordOverhead} == totalLength
                   ? RecordRule::Passed
                   : RecordRule::InconsistentAscii;
    case kRecordHex:
        return ReadLe32(record + kOffTextDataLength) + std::uint64_t{kTextRecordOverhead} == totalLength
                   ? RecordRule::Passed
                   : RecordRule::InconsistentHex;
    case kRecordDChannel: {
        const std::uint32_t frameLength = ReadLe32(record + kOffFrameLength);
        return frameLength + std::uint64_t{kFrameRecordOverhead} == totalLength && frameLength <= kMaxFrameLength
                   ? RecordRule::Passed
                   : RecordRule::InconsistentDChannel;
    }
    case kRecordLayer1:
        return totalLength == kLayer1RecordLength ? RecordRule::Passed : RecordRule::InconsistentLayer1;
    default:
        return RecordRule::Passed;
    }
}

// The rules on the record at record, with left bytes from it to the end of the log in memory; its
// total length goes to total.
inline RecordRule RuleAt(const std::uint8_t* record, std::size_t left, std::uint32_t& total)
{
    if (const RecordRule rule = HeaderRule(record); rule != RecordRule::Passed)
        return rule;
    total = ReadLe32(record + kOffTotalLength);
    if (left < total)
        return RecordRule::DataShort;
    return ContentsRule(record, total);
}

}  // namespace

bool HasTraceLogSignature(std::span<const std::uint8_t> firstBytes)
{
    if (firstBytes.size() < kFileSignature.size() ||
        std::memcmp(firstBytes.data(), kFileSignature.data(), kFileSignature.size()) != 0)
        return false;
    // A text listing starts with the header text of the log it lists, so its first bytes carry
    // the signature too; but where a log ends its header text with a line feed and the terminator,
    // the listing's text mode has a carriage return and the line feed. It is no trace log.
    constexpr std::size_t kLineEnd = kFileHeaderTextSize - 1;
    return !(firstBytes.size() > kLineEnd + 1 && firstBytes[kLineEnd] == '\r' && firstBytes[kLineEnd + 1] == '\n');
}

RecordRule CheckRecordHeader(const std::uint8_t* header)
{
    return HeaderRule(header);
}

RecordRule CheckRecordContents(const std::uint8_t* record, std::uint32_t totalLength)
{
    return ContentsRule(record, totalLength);
}

std::string_view RuleMessage(ReaderKind reader, RecordRule rule)
{
    return kRuleMessages[Index(reader)][Index(rule)];
}

void ReportRule(ReaderKind reader, RecordRule rule)
{
    std::string_view message = RuleMessage(reader, rule);
    if (message.empty())  // a rule this reader leaves to the text export, which read the file first
        message = RuleMessage(ReaderKind::TextExport, rule);
    if (message.empty())
        return;
    if (reader == ReaderKind::LogLoader && rule == RecordRule::InconsistentAscii) {
        std::fwrite(message.data(), 1, message.size(), stderr);  // the loader's one silent message
        return;
    }
    platform::ShowMessage(message);
}

TraceLogBytes::~TraceLogBytes()
{
    Release();
}

void TraceLogBytes::Release()
{
    if (m_mapping != nullptr)
        ::munmap(m_mapping, m_mappingSize);
    m_mapping = nullptr;
    m_mappingSize = 0;
    m_bytes.reset();
    m_data = nullptr;
    m_size = 0;
}

bool TraceLogBytes::ReadAll(int fd, LogAccess access)
{
    Release();
    return (access == LogAccess::MapPlainFile && Map(fd)) || Read(fd);
}

bool TraceLogBytes::Map(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return false;
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 || position >= info.st_size)
        return false;
    const auto size = static_cast<std::size_t>(info.st_size);
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapping == MAP_FAILED)
        return false;
    // A file cut short since its size was taken is read instead: its pages past the new end
    // would not be there.
    struct stat after {};
    if (::fstat(fd, &after) != 0 || after.st_size < info.st_size) {
        ::munmap(mapping, size);
        return false;
    }
    ::madvise(mapping, size, MADV_SEQUENTIAL);
    m_mapping = mapping;
    m_mappingSize = size;
    m_data = static_cast<const std::uint8_t*>(mapping) + position;
    m_size = size - static_cast<std::size_t>(position);
    // As a read to the end would leave it.
    ::lseek(fd, info.st_size, SEEK_SET);
    return true;
}

bool TraceLogBytes::Read(int fd)
{
    constexpr std::size_t kFirstBlock = 1 << 20;
    struct stat info {};
    std::size_t capacity = kFirstBlock;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const off_t position = ::lseek(fd, 0, SEEK_CUR);
        // One more byte than the file holds, so that its end is seen without growing.
        if (position >= 0 && position <= info.st_size)
            capacity = static_cast<std::size_t>(info.st_size - position) + 1;
    }
    m_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    platform::AdviseHugePages(m_bytes.get(), capacity);
    m_data = m_bytes.get();
    m_size = 0;
    for (;;) {
        if (m_size == capacity) {
            const std::size_t larger = capacity * 2;
            auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(larger);
            std::memcpy(grown.get(), m_bytes.get(), m_size);
            m_bytes = std::move(grown);
            m_data = m_bytes.get();
            capacity = larger;
        }
        const ssize_t got = ::read(fd, m_bytes.get() + m_size, capacity - m_size);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        m_size += static_cast<std::size_t>(got);
    }
}

TraceLogReader::TraceLogReader(std::FILE* file, ReaderKind kind)
    : m_file(file), m_kind(kind), m_buffer(new (std::nothrow) std::uint8_t[kMaxRecordLength])
{
}

TraceLogReader::TraceLogReader(std::span<const std::uint8_t> bytes, ReaderKind kind) : m_memory(bytes), m_kind(kind)
{
}

TraceLogReader::TraceLogReader(LogBlocks file, ReaderKind kind)
    : m_blocks(std::make_unique<LogBlockReader>(file.fd, file.blockSize, kMaxRecordLength)), m_kind(kind)
{
}

bool TraceLogReader::ReadFileHeader()
{
    if (m_file != nullptr) {
        m_fileHeaderSize = ReadUpTo(m_file, m_fileHeader, kFileHeaderSize);
    } else if (m_blocks != nullptr) {
        m_fileHeaderSize = std::min(m_blocks->Fill(kFileHeaderSize), kFileHeaderSize);
        if (m_blocks->Failed())
            return false;
        std::memcpy(m_fileHeader, m_blocks->Data(), m_fileHeaderSize);
        m_blocks->Consume(m_fileHeaderSize);
    } else {
        m_fileHeaderSize = std::min(m_memory.size(), kFileHeaderSize);
        std::memcpy(m_fileHeader, m_memory.data(), m_fileHeaderSize);
        m_memoryPosition = m_fileHeaderSize;
    }
    if (HasTraceLogSignature({m_fileHeader, m_fileHeaderSize}))
        return true;
    Fail(RecordRule::NotTraceLog);
    return false;
}

std::string_view TraceLogReader::HeaderText() const
{
    const char* text = reinterpret_cast<const char*>(m_fileHeader);
    std::string_view header(text, ::strnlen(text, m_fileHeaderSize));
    if (!header.empty() && header.back() == '\n')
        header.remove_suffix(1);
    return header;
}

TraceLogReader::Next TraceLogReader::ReadRecord()
{
    m_currentLength = 0;
    if (m_file != nullptr)
        return ReadRecordFromFile();
    return m_blocks != nullptr ? ReadRecordFromBlocks() : ReadRecordFromMemory();
}

TraceLogReader::Next TraceLogReader::ReadRecordFromMemory()
{
    const std::size_t left = m_memory.size() - m_memoryPosition;
    if (left < kCommonHeaderSize)
        return Next::End;
    const std::uint8_t* record = m_memory.data() + m_memoryPosition;
    std::uint32_t total = 0;
    if (const RecordRule rule = RuleAt(record, left, total); rule != RecordRule::Passed)
        return Fail(rule);
    m_memoryPosition += total;
    m_current = record;
    m_currentLength = total;
    m_lastRule = RecordRule::Passed;
    return Next::Record;
}

TraceLogReader::Next TraceLogReader::ReadRecordFromBlocks()
{
    // The rules of ReadRecordFromMemory, on the bytes the file has given so far: as many as the
    // record needs, unless the file ends first.
    std::size_t left = m_blocks->Fill(kCommonHeaderSize);
    if (m_blocks->Failed())
        return Next::Failed;
    if (left < kCommonHeaderSize)
        return Next::End;
    if (HeaderRule(m_blocks->Data()) == RecordRule::Passed) {
        left = m_blocks->Fill(ReadLe32(m_blocks->Data() + kOffTotalLength));
        if (m_blocks->Failed())
            return Next::Failed;
    }
    const std::uint8_t* record = m_blocks->Data();
    std::uint32_t total = 0;
    if (const RecordRule rule = RuleAt(record, left, total); rule != RecordRule::Passed)
        return Fail(rule);
    m_blocks->Consume(total);
    m_current = record;
    m_currentLength = total;
    m_lastRule = RecordRule::Passed;
    return Next::Record;
}

TraceLogReader::Next TraceLogReader::ReadRecordFromFile()
{
    std::uint8_t* record = m_buffer.get();
    if (ReadUpTo(m_file, record, kCommonHeaderSize) < kCommonHeaderSize)
        return Next::End;
    if (RecordRule rule = CheckRecordHeader(record); rule != RecordRule::Passed)
        return Fail(rule);
    const std::uint32_t total = ReadLe32(record + kOffTotalLength);
    const std::size_t rest = total - kCommonHeaderSize;
    if (ReadUpTo(m_file, record + kCommonHeaderSize, rest) < rest)
        return Fail(RecordRule::DataShort);
    if (RecordRule rule = CheckRecordContents(record, total); rule != RecordRule::Passed)
        return Fail(rule);
    m_current = record;
    m_currentLength = total;
    m_lastRule = RecordRule::Passed;
    return Next::Record;
}

bool CheckTraceLog(std::span<const std::uint8_t> bytes, ReaderKind kind, CheckedTraceLog& log)
{
    // A D-channel record of a realistic log is about 37 bytes long.
    constexpr std::size_t kTypicalRecordLength = 32;
    log = CheckedTraceLog{};
    log.bytes = bytes;
    TraceLogReader reader(bytes, kind);
    if (!reader.ReadFileHeader())
        return false;
    log.headerText = reader.HeaderText();
    log.records.reserve(bytes.size() / kTypicalRecordLength);
    // The index of a million records takes 9 MB, whose page faults were a third of the check.
    platform::AdviseHugePages(log.records.data(), log.records.capacity() * sizeof(RecordSpan));
    // The rules of ReadRecordFromMemory, in one loop over the records.
    const std::uint8_t* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t at = std::min(size, kFileHeaderSize);
    while (size - at >= kCommonHeaderSize) {
        std::uint32_t total = 0;
        if (const RecordRule rule = RuleAt(data + at, size - at, total); rule != RecordRule::Passed) {
            ReportRule(kind, rule);
            return false;
        }
        log.records.push_back({static_cast<std::uint32_t>(at), total});
        at += total;
    }
    return true;
}

TraceLogReader::Next TraceLogReader::Fail(RecordRule rule)
{
    m_lastRule = rule;
    if (m_report)
        ReportRule(m_kind, rule);
    return Next::Failed;
}

}  // namespace tovik::tracefile
