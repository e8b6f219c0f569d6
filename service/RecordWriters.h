#pragma once
// The trace record writers the monitor thread calls for the driver's trace events: each appends one
// record to the capture file under a lock on the bytes already there, then signals
// "TovikDriverEvent", also when there is no capture file to write to.

#include <cstdint>

namespace tovik::platform {
class File;
}

namespace tovik::tav {

// message holds headerLength + dataLength bytes, as the read returned them.
void WriteDChannelRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                         const std::uint8_t* message);
void WriteAsciiRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                      const std::uint8_t* message);
void WriteLayer1Record(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                       const std::uint8_t* message);

}  // namespace tovik::tav
