#pragma once
// The driver request channel: one control request per operation, each with its own 332-byte block,
// completion record and event, so that the window thread's requests and the monitor thread's
// standing read share nothing. Also the table of device handles the library has handed out.

#include "platform/DeviceChannel.h"
#include "platform/Thread.h"
#include "protocol/TavProtocol.h"
#include "tavagent/TavAgent.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tovik::tav {

using platform::ErrorCode;
using protocol::RequestBlock;

// Sends the block and waits: for ever for a read, kDriverTimeoutMs for anything else. A request
// still pending then is cancelled, and only once it has ended does this return (258, after showing
// kRequestTimedOutText), so the block and the completion record never outlive the driver's use
// of them.
ErrorCode DeviceRequest(const platform::DeviceHandle& device, RequestBlock& block);

// Op 5 with the message copied in; 87 without sending when header plus data exceed 315 bytes.
ErrorCode WriteMessage(const platform::DeviceHandle& device, std::uint32_t registration, std::uint32_t connection,
                       std::uint8_t writeClass, std::uint16_t headerLength, std::uint16_t dataLength,
                       const std::uint8_t* message);

// Op 4. On success bytes holds header plus data. A message whose lengths claim more than the
// block carries gives 13 with *refused set and nothing in bytes.
ErrorCode ReadMessage(const platform::DeviceHandle& device, std::uint32_t registration, std::uint32_t connection,
                      std::uint16_t& headerLength, std::uint16_t& dataLength, std::vector<std::uint8_t>& bytes,
                      bool* refused = nullptr);

// A device handle the library has handed out, with the monitor threads that read on it.
class OpenDevice {
public:
    using MonitorBody = std::function<std::uint32_t(const std::atomic<bool>& stopping)>;

    explicit OpenDevice(platform::DeviceHandle handle) : m_handle(std::move(handle)) {}
    ~OpenDevice() { CloseAndJoin(); }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;

    const platform::DeviceHandle& Handle() const { return m_handle; }

    // Starts a monitor thread. Its body must not keep this object alive: it reads on its own copy
    // of the handle and gives up waiting for an acknowledge once stopping is set.
    void StartMonitor(MonitorBody body);

    // Closes the handle (which ends the standing reads), tells the monitors to stop and waits for
    // every one of them.
    void CloseAndJoin();

private:
    struct Monitor {
        std::shared_ptr<std::atomic<bool>> stopping;
        platform::Thread thread;
    };

    platform::DeviceHandle m_handle;
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<Monitor> m_monitors;
};

// The handle table. Values are never reused, so a stale handle finds nothing.
TavDevice AddDevice(platform::DeviceHandle handle);
std::shared_ptr<OpenDevice> FindDevice(TavDevice device);
std::shared_ptr<OpenDevice> RemoveDevice(TavDevice device);

inline int AsResult(ErrorCode error)
{
    return static_cast<int>(error);
}

}  // namespace tovik::tav
