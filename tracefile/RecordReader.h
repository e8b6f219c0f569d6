#pragma once
// The one reader of trace log files. It applies the validity rules in their order (the file's
// signature; then, per record, its type, its total length, its bytes all there, its trailing
// length, and its data length consistent with its type) and reports a broken rule with the
// message of the kind of reader it is: the log loader, the text export's or the extended export's.
// The capture reader, which retries instead of failing, uses the same checks one by one.

#include "tracefile/TraceFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

namespace tovik::tracefile {

// Which reader a TraceLogReader is: each reports broken rules with messages of its own.
enum class ReaderKind { LogLoader, TextExport, ExtendedExport };

// The validity rules, in the order they are applied.
enum class RecordRule {
    Passed,
    NotTraceLog,         // the file does not start with the signature
    UnknownType,         // a record type outside 1 to 7
    UnusableLength,      // a total length outside 20 to 5000
    DataShort,           // the file ends inside the record
    TrailerMismatch,     // the trailing length differs from the total length
    InconsistentAscii,   // type 1: the data length does not match the total length
    InconsistentHex,     // type 2: likewise
    InconsistentDChannel,// type 3: the frame length does not match, or is more than 280
    InconsistentLayer1,  // type 7: not exactly 24 long
};

inline constexpr std::string_view kMallocFailedText = "failed to malloc!";

// True when the first bytes of a file carry the trace log signature (its first 28 bytes) and are
// not the start of a text listing, which repeats the signature in its first line.
bool HasTraceLogSignature(std::span<const std::uint8_t> firstBytes);
// The type and total length rules on a 16-byte common header.
RecordRule CheckRecordHeader(const std::uint8_t* header);
// The trailing length and the type's data length rules on a whole record of totalLength bytes
// (which passed CheckRecordHeader).
RecordRule CheckRecordContents(const std::uint8_t* record, std::uint32_t totalLength);

// The message of a reader for a rule; empty when that reader does not report it.
std::string_view RuleMessage(ReaderKind reader, RecordRule rule);
// Shows the message as that reader does (a message box, or standard error only).
void ReportRule(ReaderKind reader, RecordRule rule);

class TraceLogReader {
public:
    enum class Next { Record, End, Failed };

    // The file is not owned; it is read from its current position, which must be its start.
    TraceLogReader(std::FILE* file, ReaderKind kind);

    // A silent reader leaves reporting to its caller (RuleMessage of LastRule()).
    void SetReporting(bool report) { m_report = report; }

    // False when the record buffer could not be obtained ("failed to malloc!" is the caller's).
    bool HasBuffer() const { return m_buffer != nullptr; }

    // The signature rule. Reports and returns false on a mismatch.
    bool ReadFileHeader();
    // The header text as read, without its final line feed (for the listings).
    std::string_view HeaderText() const;

    // The record rules, on the next record. On Record, Current() is the record until the next
    // call; End when the file ends before another common header.
    Next ReadRecord();
    RecordView Current() const { return RecordView(m_buffer.get(), m_currentLength); }
    RecordRule LastRule() const { return m_lastRule; }

private:
    Next Fail(RecordRule rule);

    std::FILE* m_file;
    ReaderKind m_kind;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::uint8_t m_fileHeader[kFileHeaderSize] = {};
    std::size_t m_fileHeaderSize = 0;
    std::uint32_t m_currentLength = 0;
    RecordRule m_lastRule = RecordRule::Passed;
    bool m_report = true;
};

}  // namespace tovik::tracefile
