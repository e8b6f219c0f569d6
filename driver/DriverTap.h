#pragma once
// What the driver received, byte for byte: every control request block as it arrived, for tests
// of the library that drives it. Recording is off until switched on; a hook sees each request as
// it arrives (on the caller's thread, before the driver has looked at it).

#include "platform/DeviceChannel.h"
#include "protocol/TavProtocol.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace tovik::driver {

struct TapRecord {
    platform::DeviceHandleId handle = 0;
    std::uint32_t controlCode = 0;
    std::size_t outputSize = 0;
    std::vector<std::uint8_t> block;  // the input buffer as the caller issued it

    std::uint32_t Operation() const;
    std::uint32_t Registration() const;
    std::uint32_t Connection() const;  // ops 3, 4, 5
    // Op 5: the write's lengths, class byte and message (header, then data; cut at the block's end).
    std::uint16_t HeaderLength() const;
    std::uint16_t DataLength() const;
    std::uint8_t WriteClass() const;
    std::span<const std::uint8_t> Message() const;
};

class DriverTap {
public:
    using Hook = std::function<void(const TapRecord&)>;

    void SetRecording(bool on);
    void SetHook(Hook hook);
    std::vector<TapRecord> Records() const;
    // Only the writes, in order: the management messages the driver was sent.
    std::vector<TapRecord> Writes() const;
    void Clear();

    void Received(const platform::DeviceRequest& request);

private:
    mutable std::mutex m_mutex;
    bool m_recording = false;
    Hook m_hook;
    std::vector<TapRecord> m_records;
};

}  // namespace tovik::driver
