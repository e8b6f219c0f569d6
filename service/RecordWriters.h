#pragma once
// The trace record writers the monitor thread calls for the driver's trace events: each appends one
// record to the capture file under a lock on the bytes already there, then sets the connection's
// acknowledge event, also when there is no capture file to write to. A record that cannot be
// written whole (a full disk) is taken back, so that the file always ends with a whole record:
// then the writer returns false.

#include <cstdint>

namespace tovik::platform {
class Event;
class File;
}

namespace tovik::tav {

// message holds headerLength + dataLength bytes, as the read returned them; acknowledge is the
// connection's acknowledge event.
bool WriteDChannelRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                         const std::uint8_t* message, const platform::Event& acknowledge);
bool WriteAsciiRecord(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                      const std::uint8_t* message, const platform::Event& acknowledge);
bool WriteLayer1Record(platform::File* captureFile, std::uint16_t headerLength, std::uint16_t dataLength,
                       const std::uint8_t* message, const platform::Event& acknowledge);

}  // namespace tovik::tav
