#include "trace/CTraceBuffer.h"

#include "platform/MessageHooks.h"
#include "trace/FrameDecode.h"
#include "trace/RecordFactory.h"
#include "tracefile/ReadProgress.h"
#include "tracefile/RecordReader.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tovik::trace {
namespace {

// The arena room reserved for a log, per byte of the file: a realistic log's records take about
// 1.6 times their file bytes (a log that needs more makes the arena grow).
constexpr std::size_t kArenaBytesPerFileByte = 2;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The size of a plain file from its current position; none for anything else.
std::optional<std::uint64_t> PlainFileSize(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 || position > info.st_size)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size - position);
}

// Ends the arena's filling ahead however the load ends.
struct FillingAhead {
    RecordArena& arena;
    ~FillingAhead() { arena.StopFillingAhead(); }
};

}  // namespace

CTraceBuffer::CTraceBuffer() = default;

CTraceBuffer::~CTraceBuffer()
{
    // The reader hands over records to append, so it has to stop before the list and the arena are
    // emptied.
    StopReader();
    RemoveAllRecords();
}

int CTraceBuffer::AppendRecord(const tracefile::RecordView& raw)
{
    // Prepare and Place work as a pair on the same record: the size must be known before the arena
    // can give the room that Place fills.
    const std::size_t size = m_builder.Prepare(raw, kDefaultOptionMask);
    const std::size_t at = m_arena.Append(size, kRecordAlignment);
    // Offsets are kept in units of the alignment, so 32 bits reach further than 4 GiB. Were the
    // alignment 8, byte 4096 would be kept as 512. An offset too large for that is refused before
    // it enters the list.
    if (at / kRecordAlignment > UINT32_MAX)
        throw std::bad_alloc();
    m_builder.Place(m_arena.At(at));
    m_offsets.push_back(static_cast<std::uint32_t>(at / kRecordAlignment));
    return GetRecordCount() - 1;
}

void CTraceBuffer::RemoveAllRecords()
{
    m_offsets.clear();
    m_offsets.shrink_to_fit();
    // The records have trivial destructors (asserted in CTraceRecord.cpp), so giving back the
    // memory is all it takes to end them.
    m_arena.Release();
}

bool CTraceBuffer::LoadLogFile(const std::string& path)
{
    // A cancelled load would count as false here too, but an empty callback is passed.
    return LoadLogFile(path, platform::ProgressCallback()) == LoadResult::Loaded;
}

LoadResult CTraceBuffer::LoadLogFile(const std::string& path, const platform::ProgressCallback& progress)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return LoadResult::Failed;
    const int fd = ::fileno(file.get());
    // Read, not mapped: another process cutting the file short must not bring the program down.
    // A plain file is read in blocks as the records are loaded; anything else (a pipe) is read
    // whole first, so that progress knows its size.
    const std::optional<std::uint64_t> size = PlainFileSize(fd);
    tracefile::TraceLogBytes whole;
    std::optional<tracefile::TraceLogReader> reader;
    try {
        if (size) {
            reader.emplace(tracefile::LogBlocks{.fd = fd}, tracefile::ReaderKind::LogLoader);
        } else {
            if (!whole.ReadAll(fd, tracefile::LogAccess::Copy))
                return LoadResult::Failed;
            reader.emplace(whole.Bytes(), tracefile::ReaderKind::LogLoader);
        }
    } catch (const std::bad_alloc&) {
        platform::ShowMessage(tracefile::kMallocFailedText);
        return LoadResult::Failed;
    }
    const std::uint64_t logSize = size ? *size : whole.Bytes().size();
    if (!reader->ReadFileHeader())
        return LoadResult::Failed;
    // Room for the file's records at once (addresses only: what is not written is not resident).
    m_arena.Reserve(m_arena.Size() + logSize * kArenaBytesPerFileByte);
    // Its pages cleared ahead of the records on another thread, until the load ends.
    m_arena.FillAhead();
    const FillingAhead filling{m_arena};
    m_offsets.reserve(m_offsets.size() + logSize / tracefile::kMinRecordLength + 1);
    tracefile::ReadProgress read(logSize, progress);
    for (;;) {
        if (!read.GoOn(reader->Position()))
            return LoadResult::Cancelled;
        switch (reader->ReadRecord()) {
        case tracefile::TraceLogReader::Next::Record: AppendRecord(reader->Current()); break;
        case tracefile::TraceLogReader::Next::End: return LoadResult::Loaded;
        case tracefile::TraceLogReader::Next::Failed: return LoadResult::Failed;
        }
    }
}

const CTraceRecord* CTraceBuffer::RecordAt(int index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    // Widened before the multiplication, so that the byte offset may exceed 32 bits.
    return reinterpret_cast<const CTraceRecord*>(m_arena.At(std::size_t{m_offsets[static_cast<std::size_t>(index)]} *
                                                            kRecordAlignment));
}

// Every accessor forwards to the record, with a neutral answer for an index with no record.
#define TOVIK_FORWARD(Type, Name, Empty)                         \
    Type CTraceBuffer::Name(int index) const                     \
    {                                                            \
        const CTraceRecord* record = RecordAt(index);            \
        return record ? record->Name() : Empty;                  \
    }

TOVIK_FORWARD(std::uint8_t, GetHour, 0)
TOVIK_FORWARD(std::uint8_t, GetMinute, 0)
TOVIK_FORWARD(std::uint8_t, GetSecond, 0)
TOVIK_FORWARD(std::uint8_t, GetHundredths, 0)
TOVIK_FORWARD(std::uint8_t, GetBChannel, 0)
TOVIK_FORWARD(std::uint8_t, GetLine, 0)
TOVIK_FORWARD(std::uint16_t, GetSequence, 0)
TOVIK_FORWARD(std::string, GetKindTag, std::string())
TOVIK_FORWARD(std::string, GetSource, std::string())
TOVIK_FORWARD(std::string, GetAddress, std::string())
TOVIK_FORWARD(std::string, GetFrameType, std::string())
TOVIK_FORWARD(std::string, GetPollFinal, std::string())
TOVIK_FORWARD(std::string, GetSendSeq, std::string())
TOVIK_FORWARD(std::string, GetRecvSeq, std::string())
TOVIK_FORWARD(std::string, GetCallRef, std::string())
TOVIK_FORWARD(std::string, GetMessage, std::string())
TOVIK_FORWARD(int, HasLayer3, 0)
TOVIK_FORWARD(int, GetElementCount, 0)

#undef TOVIK_FORWARD

void CTraceBuffer::FormatHexDump(int index, std::string& out) const
{
    // With no record the text is cleared, so that the caller does not show the dump of an earlier
    // index.
    if (const CTraceRecord* record = RecordAt(index))
        record->FormatHexDump(out);
    else
        out.clear();
}

const CDecodedElement* CTraceBuffer::GetElementAt(int index, int elementIndex) const
{
    const CTraceRecord* record = RecordAt(index);
    return record ? record->GetElementAt(elementIndex) : nullptr;
}

}  // namespace tovik::trace
