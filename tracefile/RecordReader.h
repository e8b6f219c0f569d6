#pragma once
// The one reader of trace log files. It applies the validity rules in their order and reports a
// broken rule with the message of the reader it serves (log loader, text export, extended export).
// The capture reader, which retries instead of failing, uses the same checks one by one.

#include "tracefile/TraceFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

namespace tovik::tracefile {

enum class ReaderColumn { LogLoader, TextExport, ExtendedExport };

enum class RecordRule {
    Passed,
    NotTraceLog,         // 1: signature
    UnknownType,         // 3: type outside 1 to 7
    UnusableLength,      // 4: total length outside 20 to 5000
    DataShort,           // 5: the file ends inside the record
    TrailerMismatch,     // 6: trailing length differs from total length
    InconsistentAscii,   // 7: type 1 data length
    InconsistentHex,     // 7: type 2 data length
    InconsistentDChannel,// 7: type 3 frame length (or more than 280)
    InconsistentLayer1,  // 7: type 7 not exactly 24 long
};

inline constexpr std::string_view kMallocFailedText = "failed to malloc!";

// True when the first bytes of a file carry the trace log signature (its first 28 bytes) and are
// not the start of a text listing, which repeats the signature in its first line.
bool HasTraceLogSignature(std::span<const std::uint8_t> firstBytes);
// Rules 3 and 4 on a 16-byte common header.
RecordRule CheckRecordHeader(const std::uint8_t* header);
// Rules 6 and 7 on a whole record of totalLength bytes (which passed CheckRecordHeader).
RecordRule CheckRecordContents(const std::uint8_t* record, std::uint32_t totalLength);

// The message of a column for a rule; empty when that reader does not report it.
std::string_view RuleMessage(ReaderColumn column, RecordRule rule);
// Shows the message as the column does it (a message box, or standard error only).
void ReportRule(ReaderColumn column, RecordRule rule);

class TraceLogReader {
public:
    enum class Next { Record, End, Failed };

    // The file is not owned; it is read from its current position, which must be its start.
    TraceLogReader(std::FILE* file, ReaderColumn column);

    // A silent reader leaves reporting to its caller (RuleMessage of LastRule()).
    void SetReporting(bool report) { m_report = report; }

    // False when the record buffer could not be obtained ("failed to malloc!" is the caller's).
    bool HasBuffer() const { return m_buffer != nullptr; }

    // Rule 1. Reports and returns false on a mismatch.
    bool ReadFileHeader();
    // The header text as read, without its final line feed (for the listings).
    std::string_view HeaderText() const;

    // Rules 2 to 8. On Record, Current() is the record until the next call.
    Next ReadRecord();
    RecordView Current() const { return RecordView(m_buffer.get(), m_currentLength); }
    RecordRule LastRule() const { return m_lastRule; }

private:
    Next Fail(RecordRule rule);

    std::FILE* m_file;
    ReaderColumn m_column;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint8_t m_fileHeader[kFileHeaderSize] = {};
    std::size_t m_fileHeaderSize = 0;
    std::uint32_t m_currentLength = 0;
    RecordRule m_lastRule = RecordRule::Passed;
    bool m_report = true;
};

}  // namespace tovik::tracefile
