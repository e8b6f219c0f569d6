#pragma once
// The ordered, append-only list of one document's records. A record's index is its position and
// never changes; per-index accessors give 0, an empty text or null for an index with no record.
// The records lie one after the other in the list's arena, found by their offsets (4 bytes a
// record); a record or element pointer the list gives holds until the next append.
// The buffer also holds the live capture reader of its document (CaptureReader.h), which hands it
// the records to append.

#include "platform/Progress.h"
#include "tracefile/TraceFormat.h"
#include "trace/CaptureReader.h"
#include "trace/CTraceRecord.h"
#include "trace/RecordArena.h"
#include "trace/RecordFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace tovik::trace {

enum class LoadResult { Loaded, Failed, Cancelled };

class CTraceBuffer {
public:
    CTraceBuffer();
    // Stops the reader, then destroys the records.
    ~CTraceBuffer();
    CTraceBuffer(const CTraceBuffer&) = delete;
    CTraceBuffer& operator=(const CTraceBuffer&) = delete;

    // Builds the record of a validated trace record and returns its index.
    int AppendRecord(const tracefile::RecordView& raw);
    // The same for the record the reader hands over.
    int AppendRecord(const TraceReaderParams& params) { return AppendRecord(params.CurrentRecord()); }
    int GetRecordCount() const { return static_cast<int>(m_offsets.size()); }
    void RemoveAllRecords();

    // Fills the buffer from a saved trace log; false (after its message) when the file breaks a rule.
    bool LoadLogFile(const std::string& path);
    // The same, telling progress how far it has come (bytes of the file); when progress asks to
    // stop, the load ends with Cancelled and nothing shown. The records loaded until then stay in
    // the buffer. It may run off the window thread while nothing else uses the buffer.
    LoadResult LoadLogFile(const std::string& path, const platform::ProgressCallback& progress);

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

    // The record itself, or null; valid until the next append.
    const CTraceRecord* RecordAt(int index) const;

    // The reader side. The target window and the capture file are taken at the next start.
    void SetTargetWindow(TraceRecordTarget* target) { m_reader.SetTargetWindow(target); }
    void SetCaptureFile(std::string path) { m_reader.SetCaptureFile(std::move(path)); }
    std::string GetCaptureFilePath() const { return m_reader.GetCaptureFilePath(); }
    int StartReader() { return m_reader.StartReader(); }
    int StopReader() { return m_reader.StopReader(); }
    bool IsReaderRunning() const { return m_reader.IsReaderRunning(); }
    // The receiver's acknowledge once it has appended the record it took.
    void AcknowledgeRecord() { m_reader.AcknowledgeRecord(); }
    const CaptureReader& GetReader() const { return m_reader; }

private:
    RecordArena m_arena;
    std::vector<std::uint32_t> m_offsets;  // of each record, in units of kRecordAlignment
    RecordBuilder m_builder;
    CaptureReader m_reader;
};

}  // namespace tovik::trace
