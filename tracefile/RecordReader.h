#pragma once
// The one reader of trace log files. It applies the validity rules in their order (the file's
// signature; then, per record, its type, its total length, its bytes all there, its trailing
// length, and its data length consistent with its type) and reports a broken rule with the
// message of the kind of reader it is: the log loader, the text export's or the extended export's.
// The capture reader, which retries instead of failing, uses the same checks one by one.

#include "tracefile/LogBlockReader.h"
#include "tracefile/TraceFormat.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The bytes of a whole trace log, at once: the listings check a log whole and then list it from
// the same bytes. A plain file is mapped (no copy, and its pages come from the page cache as they
// are); a pipe, which can be read only once, and anything that cannot be mapped are read in large
// blocks. A mapped file that another process truncates while its bytes are in use ends the
// process with SIGBUS at the first missing page, as with any mapped file: the program, which must
// outlive any file it opens, reads it (a copy here, or in blocks with TraceLogReader).
enum class LogAccess { MapPlainFile, Copy };

class TraceLogBytes {
public:
    TraceLogBytes() = default;
    ~TraceLogBytes();
    TraceLogBytes(const TraceLogBytes&) = delete;
    TraceLogBytes& operator=(const TraceLogBytes&) = delete;

    // Takes fd's bytes from its current position to its end. False, with errno set, when a read
    // fails.
    bool ReadAll(int fd, LogAccess access = LogAccess::MapPlainFile);
    std::span<const std::uint8_t> Bytes() const { return {m_data, m_size}; }

private:
    bool Map(int fd);
    bool Read(int fd);
    void Release();

    std::unique_ptr<std::uint8_t[]> m_bytes;  // what was read
    void* m_mapping = nullptr;                // or what was mapped
    std::size_t m_mappingSize = 0;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// Where a record lies in a log in memory: its first byte and its total length.
struct RecordSpan {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// A whole log in memory whose records all passed the rules.
struct CheckedTraceLog {
    std::span<const std::uint8_t> bytes;  // not owned
    std::string headerText;               // as TraceLogReader::HeaderText() gives it
    std::vector<RecordSpan> records;      // in file order
};

// Checks the whole log in bytes with the rules of reader kind, so that what lists it is either
// whole or not started. False after the broken rule was shown as that reader shows it.
bool CheckTraceLog(std::span<const std::uint8_t> bytes, ReaderKind kind, CheckedTraceLog& log);

// A file read front to back in blocks of blockSize bytes: the fd, which is not owned, from its
// current position, which must be its start.
struct LogBlocks {
    static constexpr std::size_t kDefaultBlockSize = 256 * 1024;
    int fd = -1;
    std::size_t blockSize = kDefaultBlockSize;
};

class TraceLogReader {
public:
    enum class Next { Record, End, Failed };

    // The file is not owned; it is read from its current position, which must be its start.
    TraceLogReader(std::FILE* file, ReaderKind kind);
    // The same rules over a whole log in memory, which must outlive the reader; Current() is then
    // the record where it lies in bytes, and no record buffer is needed.
    TraceLogReader(std::span<const std::uint8_t> bytes, ReaderKind kind);
    // The same rules over a file read in blocks through one buffer (no copy of the whole file);
    // Current() lies in that buffer until the next call. Throws std::bad_alloc when the buffer
    // cannot be had.
    TraceLogReader(LogBlocks file, ReaderKind kind);

    // A silent reader leaves reporting to its caller (RuleMessage of LastRule()).
    void SetReporting(bool report) { m_report = report; }

    // False when the record buffer could not be obtained ("failed to malloc!" is the caller's).
    bool HasBuffer() const { return m_file == nullptr || m_buffer != nullptr; }

    // The signature rule. Reports and returns false on a mismatch.
    bool ReadFileHeader();
    // The header text as read, without its final line feed (for the listings).
    std::string_view HeaderText() const;

    // The record rules, on the next record. On Record, Current() is the record until the next
    // call; End when the file ends before another common header.
    Next ReadRecord();
    RecordView Current() const { return RecordView(m_current, m_currentLength); }
    RecordRule LastRule() const { return m_lastRule; }
    // Read in blocks: a read of the file failed (errno tells why). The reader then failed without
    // a message.
    bool ReadFailed() const { return m_blocks != nullptr && m_blocks->Failed(); }
    // Over memory or blocks: how many bytes of the log lie before the next record.
    std::uint64_t Position() const { return m_blocks != nullptr ? m_blocks->Position() : m_memoryPosition; }

private:
    Next Fail(RecordRule rule);
    Next ReadRecordFromFile();
    Next ReadRecordFromMemory();
    Next ReadRecordFromBlocks();

    std::FILE* m_file = nullptr;
    std::span<const std::uint8_t> m_memory;  // the log, when it is read from memory
    std::size_t m_memoryPosition = 0;
    std::unique_ptr<LogBlockReader> m_blocks;  // the file, when it is read in blocks
    ReaderKind m_kind;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    const std::uint8_t* m_current = nullptr;
    std::uint8_t m_fileHeader[kFileHeaderSize] = {};
    std::size_t m_fileHeaderSize = 0;
    std::uint32_t m_currentLength = 0;
    RecordRule m_lastRule = RecordRule::Passed;
    bool m_report = true;
};

}  // namespace tovik::tracefile
