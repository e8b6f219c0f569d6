#pragma once
// The simulated FennTav adapter driver, served as the device "\\.\FENNTAV".
//
// Every control request (and every cancel and handle close) is queued to the driver's worker
// thread, which holds the driver's state and completes each request the way a kernel driver
// completes overlapped I/O: register, open, close and unregister at once; a write once its
// management message has been taken (its answer is queued for the connection); a read when the
// connection has a message, the answers and trace events in the order they arose. On a line not at
// full speed, a read issued while the worker is idle with nothing queued before it is taken on the
// caller's thread instead, and completes within the call when its connection has a message. A read
// ends with kErrorOperationAborted when its connection is closed; the channel ends it the same way
// when the handle is closed or the request cancelled.
//
// Each adapter runs its line (a traffic scenario or a replayed log) from the first GSM open on it
// until its last connection closes; the line model watches every event and answers the status
// and statistics requests. Trace events go to each connection whose trace mask takes them. At
// full speed the adapter clock runs as fast as the connections that trace read; with nobody
// tracing it follows the real clock.

#include "driver/Answers.h"
#include "driver/DriverConfig.h"
#include "driver/DriverTap.h"
#include "driver/LineModel.h"
#include "driver/TraceSource.h"
#include "platform/DeviceChannel.h"
#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tovik::driver {

class FennTavDriver final : public platform::DeviceDriver {
public:
    // Queued trace events per connection beyond which new ones are dropped (a reader that stalls).
    static constexpr std::size_t kMaxQueuedTrace = 4096;
    // At full speed the line waits for readers once this many events are queued.
    static constexpr std::size_t kFastQueueRoom = 64;

    explicit FennTavDriver(DriverConfig config);
    ~FennTavDriver() override;
    FennTavDriver(const FennTavDriver&) = delete;
    FennTavDriver& operator=(const FennTavDriver&) = delete;

    const DriverConfig& Config() const { return m_config; }
    DriverTap& Tap() { return m_tap; }

    // The adapter clock in hundredths of a second (0 before its line first ran).
    std::uint32_t AdapterTime(unsigned adapter) const;
    // Trace events dropped because a connection did not read them.
    std::uint64_t DroppedTraceEvents() const;

    // platform::DeviceDriver
    platform::ErrorCode OpenHandle(platform::DeviceHandleId handle) override;
    void Control(const std::shared_ptr<platform::DeviceRequest>& request) override;
    void Cancelled(const std::shared_ptr<platform::DeviceRequest>& request) override;
    void CloseHandle(platform::DeviceHandleId handle) override;

private:
    using RequestPtr = std::shared_ptr<platform::DeviceRequest>;
    using Clock = std::chrono::steady_clock;

    struct Connection {
        std::uint32_t id = 0;
        std::uint32_t registration = 0;
        unsigned adapter = 0;
        bool gsmOpen = false;
        std::uint32_t traceMask = 0;
        std::deque<DriverMessage> queue;
        std::size_t queuedTrace = 0;
        RequestPtr read;
        std::vector<RequestPtr> stalledWrites;
        std::uint32_t readsSeen = 0;
        std::uint16_t eventNumber = 0;
    };
    struct Adapter {
        AdapterConfig config;
        std::unique_ptr<TraceSource> source;
        std::unique_ptr<LineModel> model;
        bool running = false;
        std::uint32_t tick = 0;
        std::int64_t creditMicros = 0;  // adapter time run beyond tick, in microseconds
        Clock::time_point lastReal;
        std::uint32_t lineConfig = 0;
        std::string linkTexts[protocol::kMaxLinks][2];  // first and second text of each link
    };
    struct Registration {
        platform::DeviceHandleId handle = 0;
    };
    // The channel's calls queue work for the worker (a read may be served at once, ReadAtOnce).
    struct InboxItem {
        enum class Kind { Request, Cancelled, HandleClosed } kind;
        RequestPtr request;
        platform::DeviceHandleId handle = 0;
    };

    bool ReadAtOnce(const RequestPtr& request);
    void WorkerLoop();
    void Process(const InboxItem& item);
    void ForgetRequest(const RequestPtr& request);
    void ForgetHandle(platform::DeviceHandleId handle);
    Clock::time_point Advance(Clock::time_point now);
    bool Consuming(unsigned adapter, bool* room) const;
    void Dispatch(unsigned adapter, const SimEvent& event);
    void StartLine(unsigned adapter);
    void StopLineIfUnused(unsigned adapter);

    void Handle(const RequestPtr& request);
    void HandleRegister(const RequestPtr& request);
    void HandleOpen(const RequestPtr& request);
    void HandleClose(const RequestPtr& request);
    void HandleRead(const RequestPtr& request);
    void HandleWrite(const RequestPtr& request);
    void HandleUnregister(const RequestPtr& request);
    void HandleManagement(Connection& connection, const ManagementMessage& message);
    std::uint32_t LineRequest(Connection& connection, const ManagementMessage& message,
                              std::vector<std::uint8_t>& data);
    void QueueAnswer(Connection& connection, DriverMessage answer);
    void DeliverReads();
    void CompleteRead(Connection& connection, const DriverMessage& message);
    void CloseConnection(std::uint32_t id, platform::ErrorCode readError);

    Registration* FindRegistration(const RequestPtr& request);
    Connection* FindConnection(const RequestPtr& request, std::size_t connectionOffset);
    static void Finish(const RequestPtr& request, platform::ErrorCode error);
    static void Forget(std::vector<RequestPtr>& list, const RequestPtr& request);

    const DriverConfig m_config;
    DriverTap m_tap;

    // Held by the worker while it works, and by a read taken at once on the caller's thread;
    // guards m_lostReads to m_nextConnection. Taken before m_inboxMutex.
    std::mutex m_stateMutex;
    std::mutex m_inboxMutex;
    platform::Event m_queued = platform::Event::Create();  // set whenever the inbox gains an item
    bool m_stop = false;
    std::deque<InboxItem> m_inbox;

    std::vector<RequestPtr> m_lostReads;  // the dropped-read fault keeps them here
    std::map<std::uint32_t, Registration> m_registrations;
    std::map<std::uint32_t, Connection> m_connections;
    std::vector<Adapter> m_adapters;
    std::uint32_t m_nextRegistration = 0x46540001;
    std::uint32_t m_nextConnection = 0x101;

    // Published by the worker for the accessors.
    std::unique_ptr<std::atomic<std::uint32_t>[]> m_adapterTimes;
    std::atomic<std::uint64_t> m_dropped{0};

    std::thread m_worker;  // last: starts once everything above exists
};

// A driver registered as "\\.\FENNTAV" for as long as this lives.
struct InstalledDriver {
    std::shared_ptr<FennTavDriver> driver;
    platform::DeviceRegistration registration;  // invalid when the device-missing fault is set
};

// Builds the driver and registers it, unless its faults say the device is missing. error gets the
// registration's result (kErrorAlreadyExists when another driver holds the name).
InstalledDriver InstallFennTavDriver(DriverConfig config, platform::ErrorCode* error = nullptr);

// The process's own driver, configured from the registry and registered on the first call; later
// calls only report. False when the device is not served by it (missing by its faults, or the name
// already taken by another driver).
bool EnsureEmbeddedFennTavDriver();

}  // namespace tovik::driver
