/*
 * Channel calls become items in one inbox, and a worker thread applies them in passes: advance the
 * running lines, handle what was queued, hand messages to standing reads, then sleep. A request
 * goes from Control through Handle to a handler for its operation; a write continues into
 * HandleManagement, whose answer joins the connection queue that Dispatch also fills with trace
 * events and CompleteRead empties. Registrations own connections, and open connections keep an
 * adapter's line running. Everything from Process and Handle downward expects m_stateMutex to be
 * held, by the worker or by ReadAtOnce. Configured faults are applied inside the handlers.
 */
#include "driver/FennTavDriver.h"

#include "protocol/AdapterName.h"
#include "protocol/TavProtocol.h"
#include "driver/TraceReplay.h"
#include "driver/TrafficScenario.h"
#include "platform/ByteOrder.h"
#include "platform/FieldReader.h"

#include <algorithm>
#include <cstring>

namespace tovik::driver {
namespace {

using platform::ErrorCode;

// Bounds one full-speed turn, so that the worker gets back to its inbox and to the standing reads
// even when the events match no trace mask and the queues never fill.
constexpr int kFastBatch = 256;
// Also the longest wait before a line started during a pass is first looked at, because the wake
// time of that pass was worked out before its requests were handled.
constexpr auto kLongestSleep = std::chrono::milliseconds(500);
constexpr std::uint32_t kLineStartTick = 50;
constexpr std::uint32_t kStallEveryWrite = 0xFFFFFFFFu;
// The pace of a real line, in percent of line time per real time.
constexpr std::int64_t kRealPacePercent = 100;

// A 32-bit field of the request's block; 0 when the buffer does not hold it.
std::uint32_t RequestField(const std::shared_ptr<platform::DeviceRequest>& request, std::size_t offset)
{
    return FieldReader(request->Buffer()).Le32(offset).value_or(0);
}

// A selector of 0 switches the fault off, so opcode 0 cannot be picked out by itself;
// kStallEveryWrite matches whatever the opcode is.
bool Matches(std::uint32_t selector, std::uint32_t opcode)
{
    return selector != 0 && (selector == opcode || selector == kStallEveryWrite);
}

}  // namespace

// The adapter list is complete before the worker starts and is not resized afterwards, which is
// why AdapterTime may read its size without a lock. Each adapter gets a model here, so status and
// statistics requests have something to answer from before the line first runs.
FennTavDriver::FennTavDriver(DriverConfig config) : m_config(std::move(config))
{
    for (const AdapterConfig& adapterConfig : m_config.adapters) {
        Adapter adapter;
        adapter.config = adapterConfig;
        adapter.model = std::make_unique<LineModel>(adapterConfig.line);
        m_adapters.push_back(std::move(adapter));
    }
    m_adapterTimes = std::make_unique<std::atomic<std::uint32_t>[]>(m_adapters.size());
    m_worker = std::thread([this] { WorkerLoop(); });
}

FennTavDriver::~FennTavDriver()
{
    {
        // The flag is set under the inbox mutex and the event only afterwards. The worker resets
        // the event before it reads the flag, so it either sees the flag in this pass or finds the
        // event set and makes another.
        std::lock_guard lock(m_inboxMutex);
        m_stop = true;
    }
    m_queued.Set();
    m_worker.join();
}

std::uint32_t FennTavDriver::AdapterTime(unsigned adapter) const
{
    return adapter < m_adapters.size() ? m_adapterTimes[adapter].load(std::memory_order_relaxed) : 0;
}

std::uint64_t FennTavDriver::DroppedTraceEvents() const
{
    return m_dropped.load(std::memory_order_relaxed);
}

// ---- Channel side ---------------------------------------------------------------------------

ErrorCode FennTavDriver::OpenHandle(platform::DeviceHandleId)
{
    return platform::kErrorSuccess;
}

void FennTavDriver::Control(const RequestPtr& request)
{
    // Ahead of both paths, so a read that is served at once is recorded like a queued request.
    m_tap.Received(*request);
    if (ReadAtOnce(request))
        return;
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.push_back(InboxItem{InboxItem::Kind::Request, request, request->Handle()});
    }
    m_queued.Set();
}

void FennTavDriver::Cancelled(const RequestPtr& request)
{
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.push_back(InboxItem{InboxItem::Kind::Cancelled, request, request->Handle()});
    }
    m_queued.Set();
}

void FennTavDriver::CloseHandle(platform::DeviceHandleId handle)
{
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.push_back(InboxItem{InboxItem::Kind::HandleClosed, nullptr, handle});
    }
    m_queued.Set();
}

bool FennTavDriver::ReadAtOnce(const RequestPtr& request)
{
    // A full-speed line runs as fast as its reads reach the worker: taken here instead, they would
    // let the monitor thread write ahead of the capture reader without bound and take the
    // processors from it (it runs at idle priority).
    if (m_config.speedPercent == 0 || request->ControlCode() != protocol::kControlCode ||
        RequestField(request, protocol::kReqOffOperation) != protocol::kOpRead)
        return false;
    // Taken as the worker would take it, on the caller's thread, while the worker is idle and has
    // nothing queued before it; otherwise it waits its turn in the inbox.
    std::unique_lock state(m_stateMutex, std::try_to_lock);
    // Only tried, never waited for: a caller that finds the worker busy queues its read instead of
    // blocking behind a whole pass.
    if (!state.owns_lock())
        return false;
    {
        std::lock_guard lock(m_inboxMutex);
        // The worker swaps the inbox out and works through it without letting go of the state
        // mutex. Holding that mutex and finding the inbox empty therefore means that no earlier
        // request is still outstanding, and the read cannot overtake a write or close issued
        // before it.
        if (m_stop || !m_inbox.empty())
            return false;
    }
    Handle(request);
    Connection* connection = FindConnection(request, protocol::kReadOffConnection);
    // Handle may have rejected the read, failed it or put it among the lost reads. Only when the
    // connection now holds this very request did it become the standing read, which may then take
    // the front message.
    if (connection && connection->read == request && !connection->queue.empty())
        CompleteRead(*connection, connection->queue.front());
    return true;  // ended, or standing until the worker has a message for it
}

void FennTavDriver::Forget(std::vector<RequestPtr>& list, const RequestPtr& request)
{
    std::erase(list, request);
}

// A cancel names the request but not its connection, so every place that can hold one is searched.
// The comparison is by pointer: if a newer read has already replaced the cancelled one, the newer
// read stays.
void FennTavDriver::ForgetRequest(const RequestPtr& request)
{
    Forget(m_lostReads, request);
    for (auto& [id, connection] : m_connections) {
        if (connection.read == request)
            connection.read.reset();
        Forget(connection.stalledWrites, request);
    }
}

void FennTavDriver::ForgetHandle(platform::DeviceHandleId handle)
{
    std::erase_if(m_lostReads, [handle](const RequestPtr& r) { return r->Handle() == handle; });
    for (auto it = m_registrations.begin(); it != m_registrations.end();) {
        if (it->second.handle != handle) {
            ++it;
            continue;
        }
        // The ids are collected first because CloseConnection erases from m_connections, which
        // would invalidate the iterator of a loop still walking the map.
        std::vector<std::uint32_t> connections;
        for (const auto& [id, connection] : m_connections)
            if (connection.registration == it->first)
                connections.push_back(id);
        for (std::uint32_t id : connections)
            CloseConnection(id, platform::kErrorOperationAborted);
        it = m_registrations.erase(it);
    }
}

// ---- Worker ---------------------------------------------------------------------------------

void FennTavDriver::Process(const InboxItem& item)
{
    switch (item.kind) {
    case InboxItem::Kind::Request: Handle(item.request); break;
    case InboxItem::Kind::Cancelled: ForgetRequest(item.request); break;
    case InboxItem::Kind::HandleClosed: ForgetHandle(item.handle); break;
    }
}

void FennTavDriver::WorkerLoop()
{
    std::deque<InboxItem> items;
    for (;;) {
        // Cleared before the inbox is taken: whatever is queued after that sets it again, and the
        // wait below then returns at once.
        m_queued.Reset();
        Clock::time_point wake;
        {
            std::lock_guard state(m_stateMutex);
            {
                std::lock_guard lock(m_inboxMutex);
                if (m_stop)
                    return;
                items.swap(m_inbox);
            }
            // Time moves before the queued items are handled, so a status request sees the line as
            // of now, and a trace mask set in this pass applies only to events dispatched in later
            // passes.
            wake = Advance(Clock::now());
            for (const InboxItem& item : items)
                Process(item);
            items.clear();
            // After the items, so that an answer queued in this pass can meet a read that arrived
            // in the same pass.
            DeliverReads();
            for (std::size_t i = 0; i < m_adapters.size(); ++i)
                m_adapterTimes[i].store(m_adapters[i].tick, std::memory_order_relaxed);
        }

        // Asleep until a request, a cancel or a close is queued, or the line's next event is due
        // (at once while a full-speed line has room). An event rather than a condition variable:
        // the woken worker takes no mutex, so the one that queued never meets it, and no unlock
        // after the wake costs a futex call.
        m_queued.WaitUntil(wake);
    }
}

// Returns whether any connection traces this adapter, and clears room when one of those has a full
// queue. The slowest tracing reader thus holds the line back for all of them. Answers waiting in
// the queue count towards kFastQueueRoom as well, while connections with a zero mask are ignored.
bool FennTavDriver::Consuming(unsigned adapter, bool* room) const
{
    bool consuming = false;
    *room = true;
    for (const auto& [id, connection] : m_connections) {
        if (connection.adapter != adapter || connection.traceMask == 0)
            continue;
        consuming = true;
        if (connection.queue.size() >= kFastQueueRoom)
            *room = false;
    }
    return consuming;
}

FennTavDriver::Clock::time_point FennTavDriver::Advance(Clock::time_point now)
{
    Clock::time_point wake = now + kLongestSleep;
    for (unsigned i = 0; i < m_adapters.size(); ++i) {
        Adapter& a = m_adapters[i];
        if (!a.running)
            continue;
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - a.lastReal).count();
        // Updated on the full-speed path too, where elapsed goes unused. Otherwise the first pass
        // after the last tracer left would add all that time to the clock in one jump.
        a.lastReal = now;
        bool room = true;
        if (m_config.speedPercent == 0 && a.source && Consuming(i, &room)) {
            // Full speed: the clock jumps from event to event as long as the readers keep up.
            if (!room)
                continue;
            // Room is checked again after each event, and an event adds at most one message per
            // connection. With an empty queue and a mask that takes every event, the loop ends
            // after 64 events, not 256.
            for (int n = 0; n < kFastBatch && room; ++n) {
                const SimEvent* event = a.source->Peek();
                if (!event)
                    break;
                // An event that is already due leaves the clock where it is, so the adapter time
                // does not run backwards.
                if (event->tick > a.tick) {
                    a.tick = event->tick;
                    a.creditMicros = 0;
                }
                Dispatch(i, *event);
                a.source->Pop();
                Consuming(i, &room);
            }
            a.model->SetTime(a.tick);
            // With room left and events waiting, the next pass follows at once. With a full queue
            // the usual sleep stands, and the reader's next read wakes the worker through the
            // inbox.
            if (room && a.source->Peek())
                wake = now;
            continue;
        }
        std::int64_t speed = m_config.speedPercent == 0 ? kRealPacePercent : m_config.speedPercent;
        // The remainder below one tick is carried over, so frequent short passes do not lose time.
        // With 10,000 microseconds to a tick and a speed of 200, 7,000 elapsed microseconds become
        // 14,000 of credit: one tick, with 4,000 kept for the next pass.
        a.creditMicros += elapsed * speed / kRealPacePercent;
        std::int64_t ticks = a.creditMicros / kMicrosPerTick;
        a.tick += static_cast<std::uint32_t>(ticks);
        a.creditMicros -= ticks * kMicrosPerTick;
        a.model->SetTime(a.tick);
        if (!a.source)
            continue;
        const SimEvent* event = a.source->Peek();
        while (event && event->tick <= a.tick) {
            Dispatch(i, *event);
            a.source->Pop();
            event = a.source->Peek();
        }
        if (event) {
            // The wait converted back to real time. An event 3 ticks ahead with 4,000 microseconds
            // of credit is 26,000 away on the line, or 13,000 real microseconds at speed 200. The
            // added 1 covers the rounding down, so that the worker does not wake just before the
            // event is due.
            std::int64_t simMicros = std::int64_t{event->tick - a.tick} * kMicrosPerTick - a.creditMicros;
            wake = std::min(wake, now + std::chrono::microseconds(simMicros * kRealPacePercent / speed + 1));
        }
    }
    return wake;
}

void FennTavDriver::Dispatch(unsigned adapter, const SimEvent& event)
{
    // The model sees the event before any mask is looked at, so its status and statistics do not
    // depend on whether somebody is tracing.
    m_adapters[adapter].model->Observe(event);
    std::uint32_t bit = MaskBitFor(event.type);
    if (bit == 0)
        return;
    for (auto& [id, connection] : m_connections) {
        if (connection.adapter != adapter || (connection.traceMask & bit) == 0)
            continue;
        // Only trace events count against this limit; answers are queued regardless. The drop
        // comes before eventNumber is advanced, so the numbers a reader receives show no gap, and
        // the loss appears only in DroppedTraceEvents. The counter rises once for each connection
        // that misses the event.
        if (connection.queuedTrace >= kMaxQueuedTrace) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        DriverMessage message;
        message.bytes = BuildTraceEventMessage(event, connection.eventNumber++);
        // A read carries 316 bytes; an adapter log line longer than that is cut.
        if (message.bytes.size() > protocol::kMaxReadMessage)
            message.bytes.resize(protocol::kMaxReadMessage);
        message.headerLength = kTraceEventHeaderLength;
        message.dataLength = static_cast<std::uint16_t>(message.bytes.size() - kTraceEventHeaderLength);
        message.trace = true;
        connection.queue.push_back(std::move(message));
        ++connection.queuedTrace;
    }
}

// Each start is a fresh one: the clock returns to 0 and a new model discards the statistics of the
// previous run. lastReal is set to the present so that the time the line stood still is not
// counted. The line configuration and link texts are left as they were.
void FennTavDriver::StartLine(unsigned adapter)
{
    Adapter& a = m_adapters[adapter];
    a.running = true;
    a.tick = 0;
    a.creditMicros = 0;
    a.lastReal = Clock::now();
    a.model = std::make_unique<LineModel>(a.config.line);
    if (!m_config.replayFile.empty()) {
        a.source = TraceReplay::Open(m_config.replayFile, m_config.replayLoop, kLineStartTick);
    } else {
        TrafficScenario::Options options;
        options.line = a.config.line;
        options.kind = m_config.scenario;
        // Offsetting by the adapter index gives each adapter its own seed while a given
        // configuration still yields the same seeds on every start.
        options.seed = m_config.seed + adapter;
        options.callIntervalSeconds = std::max<std::uint32_t>(m_config.callIntervalSeconds, 1);
        options.callDurationSeconds = std::max<std::uint32_t>(m_config.callDurationSeconds, 1);
        options.startTick = kLineStartTick;
        a.source = std::make_unique<TrafficScenario>(options);
    }
}

// The caller must have cleared gsmOpen or erased its connection first, or that connection would
// keep the line running. The model and the tick remain, so a stopped adapter still answers status
// requests and still reports its last time.
void FennTavDriver::StopLineIfUnused(unsigned adapter)
{
    for (const auto& [id, connection] : m_connections)
        if (connection.adapter == adapter && connection.gsmOpen)
            return;
    m_adapters[adapter].running = false;
    m_adapters[adapter].source.reset();
}

// ---- Requests -------------------------------------------------------------------------------

void FennTavDriver::Finish(const RequestPtr& request, ErrorCode error)
{
    request->Complete(error, error == platform::kErrorSuccess ? protocol::kRequestSize : 0);
}

// A registration is valid only on the handle that made it; the same value sent through another
// handle is treated as unknown.
FennTavDriver::Registration* FennTavDriver::FindRegistration(const RequestPtr& request)
{
    std::uint32_t value = RequestField(request, protocol::kReqOffRegistration);
    auto it = m_registrations.find(value);
    if (it == m_registrations.end() || it->second.handle != request->Handle())
        return nullptr;
    return &it->second;
}

// Each operation keeps the connection id at its own offset, hence the parameter. The connection
// must also belong to the registration named in the request, so an id from another registration is
// not found. The pointer is good until that connection is erased, since other changes to the map
// do not move it.
FennTavDriver::Connection* FennTavDriver::FindConnection(const RequestPtr& request, std::size_t connectionOffset)
{
    if (!FindRegistration(request))
        return nullptr;
    auto it = m_connections.find(RequestField(request, connectionOffset));
    if (it == m_connections.end() || it->second.registration != RequestField(request, protocol::kReqOffRegistration))
        return nullptr;
    return &it->second;
}

void FennTavDriver::Handle(const RequestPtr& request)
{
    // A request may have been cancelled while it waited in the inbox.
    if (!request->IsPending())
        return;
    if (request->ControlCode() != protocol::kControlCode) {
        Finish(request, platform::kErrorInvalidFunction);
        return;
    }
    // The handlers write their results into the block at fixed offsets without checking again, so
    // this test has to come before any of them.
    if (request->InputSize() < protocol::kRequestSize || request->OutputSize() < protocol::kRequestSize) {
        Finish(request, platform::kErrorInvalidParameter);
        return;
    }
    switch (RequestField(request, protocol::kReqOffOperation)) {
    case protocol::kOpRegister: HandleRegister(request); break;
    case protocol::kOpOpen: HandleOpen(request); break;
    case protocol::kOpClose: HandleClose(request); break;
    case protocol::kOpRead: HandleRead(request); break;
    case protocol::kOpWrite: HandleWrite(request); break;
    case protocol::kOpUnregister: HandleUnregister(request); break;
    default: Finish(request, platform::kErrorInvalidFunction); break;
    }
}

void FennTavDriver::HandleRegister(const RequestPtr& request)
{
    std::uint32_t value = m_nextRegistration++;
    m_registrations[value] = Registration{request->Handle()};
    std::uint8_t* block = request->Buffer().data();
    // No more adapters are announced than there are name slots; the slots beyond the count are
    // left zeroed.
    auto count = static_cast<std::uint32_t>(std::min(m_adapters.size(), protocol::kNameSlotCount));
    WriteLe32(block + protocol::kReqOffRegistration, value);
    WriteLe32(block + protocol::kRegisterOffAdapterCount, count);
    std::memset(block + protocol::kRegisterOffNames, 0, protocol::kNameSlotSize * protocol::kNameSlotCount);
    for (std::uint32_t i = 0; i < count; ++i)
        protocol::WriteNameSlot(m_adapters[i].config.name,
                   std::span<std::uint8_t>(block + protocol::kRegisterOffNames + i * protocol::kNameSlotSize, protocol::kNameSlotSize));
    Finish(request, platform::kErrorSuccess);
}

void FennTavDriver::HandleOpen(const RequestPtr& request)
{
    if (!FindRegistration(request)) {
        Finish(request, platform::kErrorInvalidParameter);
        return;
    }
    std::string name =
        protocol::NameSlotText(FieldReader(request->Buffer()).Bytes(protocol::kOpenOffName, protocol::kNameSlotSize));
    std::uint32_t response = kOpenResponseNoSuchAdapter;
    std::uint32_t id = 0;
    for (unsigned i = 0; i < m_adapters.size() && i < protocol::kNameSlotCount; ++i) {
        // The configured name is cut to what a slot can hold, because the caller can only send
        // back the shortened form it was given. If two names become equal this way, the first
        // adapter is opened.
        std::string listed = m_adapters[i].config.name.substr(0, protocol::kMaxNameUnits);
        if (listed != name)
            continue;
        // A refused open answers with its response code; the connection is there to be closed and
        // answers the GSM open, so that the caller reads the code at once instead of waiting.
        id = m_nextConnection++;
        Connection connection;
        connection.id = id;
        connection.registration = RequestField(request, protocol::kReqOffRegistration);
        connection.adapter = i;
        m_connections.emplace(id, std::move(connection));
        response = m_config.faults.openResponse;
        break;
    }
    std::uint8_t* block = request->Buffer().data();
    WriteLe32(block + protocol::kOpenOffConnection, id);
    WriteLe32(block + protocol::kOpenOffResponse, response);
    Finish(request, platform::kErrorSuccess);
}

void FennTavDriver::HandleClose(const RequestPtr& request)
{
    if (!FindRegistration(request)) {
        Finish(request, platform::kErrorInvalidParameter);
        return;
    }
    // An unknown registration fails the request itself, while an unknown connection completes it
    // successfully and reports the problem in the response field. A configured closeResponse
    // changes only that field: the connection is gone either way.
    std::uint32_t response = kCloseResponseNoSuchConnection;
    if (Connection* connection = FindConnection(request, protocol::kCloseOffConnection)) {
        CloseConnection(connection->id, platform::kErrorOperationAborted);
        response = m_config.faults.closeResponse;
    }
    WriteLe32(request->Buffer().data() + protocol::kCloseOffResponse, response);
    Finish(request, platform::kErrorSuccess);
}

void FennTavDriver::HandleUnregister(const RequestPtr& request)
{
    if (!FindRegistration(request)) {
        Finish(request, platform::kErrorInvalidParameter);
        return;
    }
    std::uint32_t value = RequestField(request, protocol::kReqOffRegistration);
    std::vector<std::uint32_t> connections;
    for (const auto& [id, connection] : m_connections)
        if (connection.registration == value)
            connections.push_back(id);
    for (std::uint32_t id : connections)
        CloseConnection(id, platform::kErrorOperationAborted);
    m_registrations.erase(value);
    Finish(request, platform::kErrorSuccess);
}

void FennTavDriver::HandleRead(const RequestPtr& request)
{
    Connection* connection = FindConnection(request, protocol::kReadOffConnection);
    if (!connection) {
        Finish(request, platform::kErrorInvalidHandle);
        return;
    }
    // A previous read that has already ended may still be stored here when its cancel notice has
    // not been handled yet; it does not block the new one.
    if (connection->read && connection->read->IsPending()) {
        Finish(request, platform::kErrorInvalidParameter);  // one standing read per connection
        return;
    }
    // Counted from 1, and only for reads that got past the checks above: failReadAt = 3 fails the
    // third such read. If both faults name the same read, the failure wins.
    ++connection->readsSeen;
    const FaultConfig& faults = m_config.faults;
    if (faults.failReadAt != 0 && faults.failReadAt == connection->readsSeen) {
        Finish(request, faults.readError != 0 ? faults.readError : platform::kErrorGenFailure);
        return;
    }
    if (faults.dropReadAt != 0 && faults.dropReadAt == connection->readsSeen) {
        // The request stays pending and is not the connection's standing read, so the next read is
        // accepted and messages go to that one.
        m_lostReads.push_back(request);
        return;
    }
    connection->read = request;
}

void FennTavDriver::HandleWrite(const RequestPtr& request)
{
    Connection* connection = FindConnection(request, protocol::kWriteOffConnection);
    if (!connection) {
        Finish(request, platform::kErrorInvalidHandle);
        return;
    }
    const FieldReader block(request->Buffer());
    std::uint16_t headerLength = block.Le16(protocol::kWriteOffHeaderLength).value_or(0);
    std::uint16_t dataLength = block.Le16(protocol::kWriteOffDataLength).value_or(0);
    // Added as size_t because the sum can exceed 16 bits: 65,535 + 1 gives 65,536 and is refused,
    // where a 16-bit sum would wrap to 0 and pass.
    std::size_t length = std::size_t{headerLength} + dataLength;
    if (length > protocol::kMaxWriteMessage || block.Octet(protocol::kWriteOffClass) != protocol::kWriteClassManagement) {
        Finish(request, platform::kErrorInvalidParameter);
        return;
    }
    auto message = ParseManagementMessage(block.Bytes(protocol::kWriteOffMessage, length), headerLength);
    if (!message) {
        Finish(request, platform::kErrorInvalidParameter);
        return;
    }
    if (Matches(m_config.faults.stallWriteOpcode, message->opcode)) {
        connection->stalledWrites.push_back(request);  // ends only when cancelled or closed
        return;
    }
    // The answer is queued before the write completes, but the state mutex is held throughout and
    // reads are delivered later, so the write always ends before its answer can be read. The write
    // succeeds even when the answer carries an error status.
    HandleManagement(*connection, *message);
    Finish(request, platform::kErrorSuccess);
}

void FennTavDriver::HandleManagement(Connection& connection, const ManagementMessage& message)
{
    // Faults shape only the reply. The request has taken effect by the time its status is replaced
    // or its answer withheld, so an open without an answer still starts the line.
    const FaultConfig& faults = m_config.faults;
    Adapter& adapter = m_adapters[connection.adapter];
    std::uint32_t status = protocol::kStatusSuccess;
    std::vector<std::uint8_t> data;
    bool answer = true;
    if (message.module == protocol::kModuleGsm) {
        if (message.opcode == protocol::kGsmOpen) {
            // Opening twice is answered twice but does not restart the line; closing one that is
            // not open is likewise answered with success.
            if (!connection.gsmOpen) {
                connection.gsmOpen = true;
                if (!adapter.running)
                    StartLine(connection.adapter);
            }
            data = GsmOpenAnswerData(adapter.config.line.ConfiguredLinks());
            answer = !faults.noGsmOpenAnswer;
        } else if (message.opcode == protocol::kGsmClose) {
            if (connection.gsmOpen) {
                connection.gsmOpen = false;
                connection.traceMask = 0;
                StopLineIfUnused(connection.adapter);
            }
            answer = !faults.noGsmCloseAnswer;
        } else {
            status = kStatusUnknownOpcode;
        }
        // Here the opcode must match exactly. For line requests below, a statusOpcode of 0 stands
        // for all of them, which lets a fault hit every line request without also failing the open
        // that has to come first.
        if (faults.statusCode != 0 && faults.statusOpcode == message.opcode)
            status = faults.statusCode;
    } else {
        status = LineRequest(connection, message, data);
        if (faults.statusCode != 0 && (faults.statusOpcode == 0 || faults.statusOpcode == message.opcode))
            status = faults.statusCode;
    }
    if (faults.noAnswerOpcode != 0 && faults.noAnswerOpcode == message.opcode)
        answer = false;
    if (!answer)
        return;
    DriverMessage reply = BuildAnswer(message, status, data);
    // Header and data together come to 64 bytes more than a read can carry. With a limit of 316
    // and a header of 20, dataLength becomes 360; CompleteRead copies 316 bytes but still reports
    // the full lengths.
    if (faults.oversizeAnswerOpcode != 0 && faults.oversizeAnswerOpcode == message.opcode) {
        reply.dataLength = static_cast<std::uint16_t>(protocol::kMaxReadMessage - reply.headerLength + 64);
        reply.bytes.resize(std::size_t{reply.headerLength} + reply.dataLength, 0);
    }
    QueueAnswer(connection, std::move(reply));
}

// Returns the status for the answer and fills data only for the status and statistics queries;
// otherwise data stays empty. Link numbers start at 1 and are checked before they reach the model
// or index linkTexts.
std::uint32_t FennTavDriver::LineRequest(Connection& connection, const ManagementMessage& message,
                                         std::vector<std::uint8_t>& data)
{
    if ((message.addressing & protocol::kAddressingBaseMask) != protocol::kAddressingBase)
        return kStatusBadParameter;
    Adapter& adapter = m_adapters[connection.adapter];
    LineModel& model = *adapter.model;
    bool linkValid = message.link >= 1 && message.link <= protocol::kMaxLinks;
    auto put = [&data](const auto& block) { data.assign(block.begin(), block.end()); };
    switch (message.opcode) {
    case protocol::kOpLineGetStatus: put(model.LineStatusBlock()); return protocol::kStatusSuccess;
    case protocol::kOpLinkGetStatus:
        if (!linkValid)
            return kStatusBadLink;
        put(model.LinkStatusBlock(message.link));
        return protocol::kStatusSuccess;
    case protocol::kOpLineGetStatistics: put(model.LineStatisticsBlock()); return protocol::kStatusSuccess;
    case protocol::kOpLinkGetStatistics:
        if (!linkValid)
            return kStatusBadLink;
        put(model.LinkStatisticsBlock(message.link));
        return protocol::kStatusSuccess;
    case protocol::kOpLineZeroStatistics: model.ZeroLineStatistics(); return protocol::kStatusSuccess;
    case protocol::kOpLinkZeroStatistics:
        if (!linkValid)
            return kStatusBadLink;
        model.ZeroLinkStatistics(message.link);
        return protocol::kStatusSuccess;
    case protocol::kOpLineDisable:
        // There is no source while the line is stopped; the request then succeeds without effect.
        if (adapter.source)
            adapter.source->LineDisable(adapter.tick);
        return protocol::kStatusSuccess;
    case protocol::kOpLineEnable:
        if (adapter.source)
            adapter.source->LineEnable(adapter.tick);
        return protocol::kStatusSuccess;
    case protocol::kOpLineSetConfig: {
        std::optional<std::uint32_t> word = FieldReader(message.data).Le32(0);
        if (!word)
            return kStatusBadParameter;
        adapter.lineConfig = *word & protocol::kLineConfigValueMask;
        return protocol::kStatusSuccess;
    }
    case protocol::kOpLinkSetConfig: {
        if (!linkValid)
            return kStatusBadLink;
        auto texts = ParseLinkConfigBody(message.data);
        if (!texts)
            return kStatusBadParameter;
        adapter.linkTexts[message.link - 1][0] = texts->first;
        adapter.linkTexts[message.link - 1][1] = texts->second;
        return protocol::kStatusSuccess;
    }
    case protocol::kOpLineTraceControl:
        if (message.header.size() < protocol::kTraceControlHeaderSize)
            return kStatusBadParameter;
        // The mask belongs to this connection alone. Events already queued are still delivered,
        // and a mask of 0 also removes the connection from those that set the full-speed pace.
        connection.traceMask = message.traceMask;
        return protocol::kStatusSuccess;
    default: return kStatusUnknownOpcode;
    }
}

void FennTavDriver::QueueAnswer(Connection& connection, DriverMessage answer)
{
    connection.queue.push_back(std::move(answer));
}

void FennTavDriver::DeliverReads()
{
    // At most one message per connection in a pass, since a message uses up the standing read.
    for (auto& [id, connection] : m_connections) {
        if (!connection.read || connection.queue.empty())
            continue;
        CompleteRead(connection, connection.queue.front());
    }
}

void FennTavDriver::CompleteRead(Connection& connection, const DriverMessage& message)
{
    RequestPtr read = std::move(connection.read);
    connection.read.reset();
    std::uint8_t* block = read->Buffer().data();
    // These are the message's own lengths, not the number of bytes copied, which is capped
    // separately below.
    WriteLe16(block + protocol::kReadOffHeaderLength, message.headerLength);
    WriteLe16(block + protocol::kReadOffDataLength, message.dataLength);
    std::size_t count = std::min(message.bytes.size(), protocol::kMaxReadMessage);
    std::memcpy(block + protocol::kReadOffMessage, message.bytes.data(), count);
    // A read that was cancelled under us keeps the message for the next one.
    if (!read->Complete(platform::kErrorSuccess, protocol::kRequestSize))
        return;
    // message refers to the front of the queue, so its trace flag has to be read before the pop
    // destroys it.
    if (message.trace)
        --connection.queuedTrace;
    connection.queue.pop_front();
}

void FennTavDriver::CloseConnection(std::uint32_t id, ErrorCode readError)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& connection = it->second;
    if (connection.read)
        connection.read->Complete(readError, 0);
    for (const RequestPtr& write : connection.stalledWrites)
        write->Complete(readError, 0);
    // Both values are copied because erasing ends the connection's lifetime. The line check must
    // follow the erase, or it would still find this connection open. Messages left in the queue
    // are discarded with it.
    bool wasOpen = connection.gsmOpen;
    unsigned adapter = connection.adapter;
    m_connections.erase(it);
    if (wasOpen)
        StopLineIfUnused(adapter);
}

// ---- Installation ---------------------------------------------------------------------------

InstalledDriver InstallFennTavDriver(DriverConfig config, ErrorCode* error)
{
    InstalledDriver installed;
    // Read before config is moved into the driver. With this fault the driver object exists but is
    // not registered, and error still reports success.
    bool missing = config.faults.deviceMissing;
    installed.driver = std::make_shared<FennTavDriver>(std::move(config));
    if (missing) {
        if (error)
            *error = platform::kErrorSuccess;
        return installed;
    }
    installed.registration = platform::RegisterDevice(protocol::kDeviceShortName, installed.driver, error);
    return installed;
}

bool EnsureEmbeddedFennTavDriver()
{
    // The static is initialised once even if several threads call together, and it keeps the
    // device registered until the process ends. A failed first attempt is not repeated.
    static const InstalledDriver embedded = InstallFennTavDriver(LoadDriverConfig());
    return embedded.registration.IsValid();
}

}  // namespace tovik::driver
