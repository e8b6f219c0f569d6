#pragma once
// A plain client of the FennTav device for the driver's own tests and for `tovik simulate`: one
// request block per request, issued over the device channel and waited for (kDriverTimeoutMs,
// scaled by the platform's test factor; a read may wait for ever). This is not tavagent: no monitor
// thread, no events, no message boxes.

#include "platform/DeviceChannel.h"
#include "protocol/TavProtocol.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::driver {

using protocol::RequestBlock;

// A message as a read returns it.
struct ReadMessage {
    std::uint16_t headerLength = 0;
    std::uint16_t dataLength = 0;
    std::vector<std::uint8_t> bytes;  // what the block carried (at most 316 bytes)

    std::uint32_t Type() const;     // the word at offset 4
    std::uint32_t Status() const;   // the word at offset 8 (answers)
    std::span<const std::uint8_t> Data() const;
};

class DriverClient {
public:
    // Opens the device (kDeviceNameNt unless told otherwise).
    platform::ErrorCode Open(std::string_view path = protocol::kDeviceNameNt);
    void Close();
    const platform::DeviceHandle& Handle() const { return m_handle; }

    // One request: issue, wait, and on a time-out cancel it and return kErrorWaitTimeout.
    platform::ErrorCode Request(RequestBlock& block, std::uint32_t timeoutMs = protocol::kDriverTimeoutMs) const;

    platform::ErrorCode Register(std::uint32_t& registration, std::vector<std::string>& names);
    platform::ErrorCode OpenAdapter(std::string_view name, std::uint32_t& connection, std::uint32_t& response);
    platform::ErrorCode CloseAdapter(std::uint32_t connection, std::uint32_t& response);
    platform::ErrorCode Unregister();
    platform::ErrorCode Write(std::uint32_t connection, std::span<const std::uint8_t> message,
                              std::uint16_t headerLength, std::uint8_t writeClass = protocol::kWriteClassManagement);

    // A read left standing; Wait() collects it.
    class PendingRead {
    public:
        // kErrorWaitTimeout when it has not ended within the time (it stays pending then).
        platform::ErrorCode Wait(ReadMessage& message, std::uint32_t timeoutMs);
        void Cancel();
        ~PendingRead();

    private:
        friend class DriverClient;
        platform::DeviceHandle m_handle;
        RequestBlock m_block{};
        platform::CompletionRecord m_record{platform::Event::Create()};
        platform::ErrorCode m_issued = platform::kErrorSuccess;
    };
    std::unique_ptr<PendingRead> StartRead(std::uint32_t connection) const;
    // Issues a read and waits for it; on a time-out the read is cancelled.
    platform::ErrorCode Read(std::uint32_t connection, ReadMessage& message,
                             std::uint32_t timeoutMs = platform::kInfinite) const;

    std::uint32_t RegistrationValue() const { return m_registration; }

private:
    platform::DeviceHandle m_handle;
    std::uint32_t m_registration = 0;
};

}  // namespace tovik::driver
