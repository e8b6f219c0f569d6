#include "trace/CTraceBuffer.h"

#include "platform/MessageHooks.h"
#include "trace/FrameDecode.h"
#include "trace/RecordFactory.h"
#include "tracefile/ReadProgress.h"
#include "tracefile/RecordReader.h"

#include <cstdio>

namespace tovik::trace {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

CTraceBuffer::CTraceBuffer() = default;

CTraceBuffer::~CTraceBuffer()
{
    StopReader();
    RemoveAllRecords();
}

int CTraceBuffer::AppendRecord(const tracefile::RecordView& raw)
{
    m_records.push_back(BuildTraceRecord(raw, kDefaultOptionMask, &m_arena));
    return GetRecordCount() - 1;
}

void CTraceBuffer::RemoveAllRecords()
{
    m_records.clear();
    m_records.shrink_to_fit();
    m_arena.Release();
}

bool CTraceBuffer::LoadLogFile(const std::string& path)
{
    return LoadLogFile(path, platform::ProgressCallback()) == LoadResult::Loaded;
}

LoadResult CTraceBuffer::LoadLogFile(const std::string& path, const platform::ProgressCallback& progress)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return LoadResult::Failed;
    tracefile::TraceLogReader reader(file.get(), tracefile::ReaderKind::LogLoader);
    if (!reader.HasBuffer()) {
        platform::ShowMessage(tracefile::kMallocFailedText);
        return LoadResult::Failed;
    }
    if (!reader.ReadFileHeader())
        return LoadResult::Failed;
    tracefile::ReadProgress read(file.get(), progress);
    for (;;) {
        if (!read.GoOn())
            return LoadResult::Cancelled;
        switch (reader.ReadRecord()) {
        case tracefile::TraceLogReader::Next::Record: AppendRecord(reader.Current()); break;
        case tracefile::TraceLogReader::Next::End: return LoadResult::Loaded;
        case tracefile::TraceLogReader::Next::Failed: return LoadResult::Failed;
        }
    }
}

const CTraceRecord* CTraceBuffer::RecordAt(int index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    return m_records[static_cast<std::size_t>(index)].get();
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
