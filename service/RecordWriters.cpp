#include "service/RecordWriters.h"

#include "platform/Event.h"
#include "platform/File.h"
#include "service/LibraryState.h"
#include "tavagent/TavAgent.h"
#include "tracefile/RecordWriter.h"

#include <optional>
#include <span>

namespace tovik::tav {
namespace {

using BuildRecord = std::optional<tracefile::EventRecord> (*)(std::span<const std::uint8_t>, std::uint16_t,
                                                              const tracefile::RecordStamp&);

// Writes the record's parts one after another at the handle's position, which is the end: the
// monitor thread is the file's only writer once the header is in. With stopOnFailure the first
// failed write ends the record.
void Append(platform::File& file, const tracefile::EventRecord& record, bool stopOnFailure)
{
    std::uint64_t size = 0;
    bool locked = file.Size(&size) == platform::kErrorSuccess && size > 0 &&
                  file.Lock(0, size) == platform::kErrorSuccess;
    const std::span<const std::uint8_t> parts[] = {
        {record.head.data(), record.headSize},
        record.data,
        {record.trailer.data(), record.trailerSize},
    };
    for (std::span<const std::uint8_t> part : parts) {
        if (part.empty())
            continue;
        if (file.Write(part.data(), part.size()) != platform::kErrorSuccess && stopOnFailure)
            break;
    }
    if (locked)
        file.Unlock(0, size);
}

void WriteRecord(BuildRecord build, bool stopOnFailure, platform::File* captureFile, std::uint16_t headerLength,
                 std::uint16_t dataLength, const std::uint8_t* message)
{
    tracefile::RecordStamp stamp = tracefile::StampNow(NextTraceSequence());
    if (captureFile && captureFile->IsOpen() && message) {
        std::span<const std::uint8_t> event(message, std::size_t{headerLength} + dataLength);
        // An event the record layout cannot carry (shorter than it claims, or a frame of more than
        // 280 octets) leaves no record that every reader would reject.
        if (std::optional<tracefile::EventRecord> record = build(event, dataLength, stamp))
            Append(*captureFile, *record, stopOnFailure);
    }
    platform::Event::OpenNamed(kTavDriverEventName).Set();
}

}  // namespace

void WriteDChannelRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                         const std::uint8_t* message)
{
    WriteRecord(tracefile::BuildDChannelRecord, true, captureFile, headerLength, dataLength, message);
}

void WriteAsciiRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                      const std::uint8_t* message)
{
    WriteRecord(tracefile::BuildAsciiRecord, false, captureFile, headerLength, dataLength, message);
}

void WriteLayer1Record(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                       const std::uint8_t* message)
{
    WriteRecord(tracefile::BuildLayer1Record, false, captureFile, headerLength, dataLength, message);
}

}  // namespace tovik::tav
