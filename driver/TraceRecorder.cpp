/*
 * Writes trace events to a log file, each as a record stamped with a sequence number and a time of
 * day. Create must succeed before Append, and Close reports whether all writes reached the file.
 */
#include "driver/TraceRecorder.h"

#include "driver/SimEvent.h"
#include "platform/FieldReader.h"
#include "tracefile/RecordWriter.h"
#include "tracefile/TraceLogHeader.h"

namespace tovik::driver {

TraceRecorder::~TraceRecorder()
{
    Close();
}

bool TraceRecorder::Create(const std::string& path, const std::tm* start)
{
    // Ends an earlier log before its handle is replaced. Its result is dropped, as the failure
    // flag starts afresh.
    Close();
    m_failed = false;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    tracefile::FileHeader header = start ? tracefile::BuildFileHeader(*start) : tracefile::BuildFileHeaderNow();
    if (start) {
        m_startSecondOfDay = (start->tm_hour * 60L + start->tm_min) * 60L + start->tm_sec;
    } else {
        tracefile::RecordStamp now = tracefile::StampNow(0);
        m_startSecondOfDay = (now.hour * 60L + now.minute) * 60L + now.second;
    }
    m_sequence = 1;
    m_records = 0;
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size())
        m_failed = true;
    return !m_failed;
}

bool TraceRecorder::Append(std::span<const std::uint8_t> event, std::uint16_t dataLength)
{
    if (!m_file || event.size() < tracefile::kEventHeaderSize)
        return false;
    const std::uint32_t tick = FieldReader(event).Le32(kEventOffTime).value_or(0);
    // Ticks are hundredths of a second. A start at 23:59:50 is second 86390; tick 1500 adds 15,
    // and the remainder by 86400 is 5, so the stamp reads 00:00:05.
    long second = (m_startSecondOfDay + tick / kTicksPerSecond) % long{kSecondsPerDay};
    tracefile::RecordStamp stamp{m_sequence, static_cast<std::uint8_t>(second / 3600),
                                 static_cast<std::uint8_t>(second / 60 % 60), static_cast<std::uint8_t>(second % 60)};
    auto record = tracefile::BuildRecordForEvent(event, dataLength, stamp);
    // An event without a record uses up no sequence number and does not mark the log as failed.
    if (!record)
        return false;
    ++m_sequence;  // wraps from 65535 to 0 like the library's counter
    std::vector<std::uint8_t> bytes = record->Flatten();
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
        m_failed = true;
        return false;
    }
    ++m_records;
    return true;
}

bool TraceRecorder::Close()
{
    if (!m_file)
        return !m_failed;
    // Closing flushes buffered data, so a write error may first show here.
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

}  // namespace tovik::driver
