#pragma once
// Trace events written to a trace log the way the service library writes its capture file: the
// file header, then one record per event from the record writers, numbered from 1. The records are
// stamped with the adapter's time (start time plus the event's adapter time), so a log recorded
// faster than the line ran still shows the line's own pace.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <span>
#include <string>

namespace tovik::driver {

class TraceRecorder {
public:
    TraceRecorder() = default;
    ~TraceRecorder();
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    // Creates the file and writes its header; false (errno kept) when it cannot be created. The
    // log is stamped from start (a local time) when given, else from now.
    bool Create(const std::string& path, const std::tm* start = nullptr);
    // event is the whole trace event message; false when no record could be built or written.
    bool Append(std::span<const std::uint8_t> event, std::uint16_t dataLength);
    // False when the last write or the close failed.
    bool Close();

    std::uint64_t RecordCount() const { return m_records; }
    bool Failed() const { return m_failed; }

private:
    std::FILE* m_file = nullptr;
    bool m_failed = false;
    std::uint16_t m_sequence = 1;
    std::uint64_t m_records = 0;
    long m_startSecondOfDay = 0;
};

}  // namespace tovik::driver
