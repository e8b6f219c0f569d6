#include "service/RecordWriters.h"

#include "platform/Event.h"
#include "platform/File.h"
#include "service/LibraryState.h"
#include "tracefile/RecordWriter.h"

#include <optional>
#include <span>
#include <vector>

namespace tovik::tav {
namespace {

using BuildRecord = std::optional<tracefile::EventRecord> (*)(std::span<const std::uint8_t>, std::uint16_t,
                                                              const tracefile::RecordStamp&);

// Writes the record in one write at the handle's position, which is the end: the monitor thread
// is the file's only writer once the header is in, and a reader that follows the file is woken
// once per record. A record that cannot be written whole (a full disk) is taken back: the file is
// cut to where it began, so that it always ends with a whole record. False when it was taken back.
bool Append(platform::File& file, const tracefile::EventRecord& record)
{
    std::uint64_t size = 0;  // where the record begins
    if (file.Seek(0, platform::SeekOrigin::Current, &size) != platform::kErrorSuccess)
        return false;
    const std::vector<std::uint8_t> bytes = record.Flatten();
    const bool locked = size > 0 && file.Lock(0, size) == platform::kErrorSuccess;
    const bool whole = file.Write(bytes.data(), bytes.size()) == platform::kErrorSuccess;
    if (!whole)
        file.SetEnd(size);
    if (locked)
        file.Unlock(0, size);
    return whole;
}

bool WriteRecord(BuildRecord build, platform::File* captureFile, std::uint16_t headerLength,
                 std::uint16_t dataLength, const std::uint8_t* message, const platform::Event& acknowledge)
{
    tracefile::RecordStamp stamp = tracefile::StampNow(NextTraceSequence());
    bool stored = true;
    if (captureFile && captureFile->IsOpen() && message) {
        std::span<const std::uint8_t> event(message, std::size_t{headerLength} + dataLength);
        // An event the record layout cannot carry (shorter than it claims, or a frame of more than
        // 280 octets) leaves no record that every reader would reject.
        if (std::optional<tracefile::EventRecord> record = build(event, dataLength, stamp))
            stored = Append(*captureFile, *record);
    }
    acknowledge.Set();
    return stored;
}

}  // namespace

bool WriteDChannelRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                         const std::uint8_t* message, const platform::Event& acknowledge)
{
    return WriteRecord(tracefile::BuildDChannelRecord, captureFile, headerLength, dataLength, message, acknowledge);
}

bool WriteAsciiRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                      const std::uint8_t* message, const platform::Event& acknowledge)
{
    return WriteRecord(tracefile::BuildAsciiRecord, captureFile, headerLength, dataLength, message, acknowledge);
}

bool WriteLayer1Record(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                       const std::uint8_t* message, const platform::Event& acknowledge)
{
    return WriteRecord(tracefile::BuildLayer1Record, captureFile, headerLength, dataLength, message, acknowledge);
}

}  // namespace tovik::tav
