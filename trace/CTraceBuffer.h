#pragma once
// The ordered, append-only list of one document's records. A record's index is its position and
// never changes; per-index accessors give 0, an empty text or null for an index with no record.

#include "tracefile/TraceFormat.h"
#include "trace/CTraceRecord.h"
#include "trace/RecordArena.h"
#include "trace/RecordFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace tovik {

class CTraceBuffer {
public:
    CTraceBuffer();
    ~CTraceBuffer();
    CTraceBuffer(const CTraceBuffer&) = delete;
    CTraceBuffer& operator=(const CTraceBuffer&) = delete;

    // Builds the record of a validated trace record and returns its index.
    int AppendRecord(const tracefile::RecordView& raw);
    int GetRecordCount() const { return static_cast<int>(m_records.size()); }
    void RemoveAllRecords();

    // Fills the buffer from a saved trace log; false (after its message) when the file breaks a rule.
    bool LoadLogFile(const std::string& path);

    std::uint8_t GetHour(int index) const;
    std::uint8_t GetMinute(int index) const;
    std::uint8_t GetSecond(int index) const;
    std::uint8_t GetHundredths(int index) const;
    std::uint8_t GetBChannel(int index) const;
    std::uint8_t GetLine(int index) const;
    std::uint16_t GetSequence(int index) const;

    std::string GetKindTag(int index) const;
    std::string GetSource(int index) const;
    std::string GetAddress(int index) const;
    std::string GetFrameType(int index) const;
    std::string GetPollFinal(int index) const;
    std::string GetSendSeq(int index) const;
    std::string GetRecvSeq(int index) const;
    std::string GetCallRef(int index) const;
    std::string GetMessage(int index) const;
    void FormatHexDump(int index, std::string& out) const;
    int HasLayer3(int index) const;
    int GetElementCount(int index) const;
    const CDecodedElement* GetElementAt(int index, int elementIndex) const;

    // The record itself, or null.
    const CTraceRecord* RecordAt(int index) const;

private:
    RecordArena m_arena;
    std::vector<RecordPtr> m_records;
};

}  // namespace tovik
