#pragma once
// How far a reader has come through a trace log, for long work that shows its progress. Every so
// many records the callback learns the file position and answers whether to go on. One piece of
// work that reads the file more than once (the text listing, then the extended listing) counts
// each pass after the ones before it.

#include "platform/Progress.h"

#include <cstdint>
#include <cstdio>

namespace tovik::tracefile {

class ReadProgress {
public:
    // The file is not owned. pass and passes: this read is pass (0-based) of passes over the
    // file. An empty callback always goes on and costs nothing.
    ReadProgress(std::FILE* file, const platform::ProgressCallback& callback, unsigned pass = 0, unsigned passes = 1);
    // The same for a log of size bytes read into memory: GoOn is told the position.
    ReadProgress(std::uint64_t size, const platform::ProgressCallback& callback);

    // Called after each record; false once the callback has asked to stop.
    bool GoOn();
    // The same for a log in memory, at position bytes from its start.
    bool GoOn(std::uint64_t position);
    // The callback asked to stop.
    bool Stopped() const { return m_stopped; }

private:
    static constexpr unsigned kRecordsPerReport = 1024;

    bool ReportDue();
    bool Report();
    bool Report(std::uint64_t position);

    std::FILE* m_file = nullptr;
    platform::ProgressCallback m_callback;
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_before = 0;
    std::uint64_t m_total = 0;
    unsigned m_countdown = kRecordsPerReport;
    bool m_stopped = false;
};

}  // namespace tovik::tracefile
