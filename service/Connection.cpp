// Opening a connection and its monitor thread.
//
// The monitor thread keeps one read standing on the connection for the whole of its life. A trace
// event becomes a record in the capture file; anything else is an answer, handed to the caller in
// TavExchange with its response event set, and kept until the caller sets its acknowledge event.
// Both are the events the connection's TavExchange names (a program with one connection names
// "TovikAppEvent" and "TovikDriverEvent"), so connections that name events of their own never
// take each other's. The thread ends when its read fails: the driver ends the read when the
// connection or the device handle is closed.

#include "platform/Event.h"
#include "platform/FieldReader.h"
#include "platform/MessageHooks.h"
#include "platform/TextFormat.h"
#include "platform/Timeouts.h"
#include "protocol/AdapterName.h"
#include "protocol/ManagementMessages.h"
#include "protocol/RequestBlock.h"
#include "service/LibraryState.h"
#include "service/ManagementMessages.h"
#include "service/RecordWriters.h"
#include "service/RequestChannel.h"
#include "service/ServiceTexts.h"
#include "tavagent/TavAgent.h"
#include "tracefile/TraceFormat.h"

#include <cstring>

namespace tovik::tav {
using namespace protocol;
namespace {

constexpr unsigned kEndBeepHertz = 800;
constexpr unsigned kEndBeepMs = 100;
// How often a monitor waiting for an acknowledge looks whether its device is being closed.
constexpr std::uint32_t kStopPollMs = 20;

platform::Event EventOf(TavEvent event)
{
    return event ? *event : platform::Event();
}

// The event the library sets when it is done with what the monitor waits for (the open's answer,
// a trace record): the connection's acknowledge event, or the named one when it names none.
platform::Event AcknowledgeToSet(const TavExchange& exchange)
{
    return exchange.ackEvent ? *exchange.ackEvent : platform::Event::OpenNamed(kTavDriverEventName);
}

// What the monitor thread works with, taken when it starts: the caller may rewrite its
// TavConnection afterwards, and the device handle is our own reference.
struct MonitorContext {
    platform::DeviceHandle device;
    std::uint32_t registration = 0;
    std::uint32_t connection = 0;
    TavExchange* exchange = nullptr;
    platform::Event response;
    platform::Event acknowledge;       // waited for after each message
    platform::Event acknowledgeToSet;  // set after each trace record
};

// Waits for the caller's acknowledge. Gives up once the device is being closed: an answer nobody
// will acknowledge (one that came after the caller stopped waiting) must not keep the thread alive.
void WaitForAcknowledge(const platform::Event& acknowledge, const std::atomic<bool>& stopping)
{
    while (acknowledge.Wait(kStopPollMs) == platform::kWaitTimeout)
        if (stopping.load())
            return;
}

// False when the message is not a trace event. A record the writer had to take back is counted
// in the exchange, with a beep.
bool WriteTraceRecord(std::uint32_t messageType, const MonitorContext& context, std::uint16_t headerLength,
                      std::uint16_t dataLength, const std::uint8_t* message)
{
    TavExchange& exchange = *context.exchange;
    const platform::Event& acknowledge = context.acknowledgeToSet;
    bool stored = true;
    switch (messageType) {
    case tracefile::kEventDChannel:
        stored = WriteDChannelRecord(exchange.captureFile, headerLength, dataLength, message, acknowledge);
        break;
    case tracefile::kEventAscii:
        stored = WriteAsciiRecord(exchange.captureFile, headerLength, dataLength, message, acknowledge);
        break;
    case tracefile::kEventLayer1:
        stored = WriteLayer1Record(exchange.captureFile, headerLength, dataLength, message, acknowledge);
        break;
    default: return false;
    }
    if (!stored) {
        ++exchange.recordsLost;
        platform::Beep(kEndBeepHertz, kEndBeepMs);
    }
    return true;
}

std::uint32_t MonitorThread(const MonitorContext& context, const std::atomic<bool>& stopping)
{
    ErrorCode error = platform::kErrorSuccess;
    std::vector<std::uint8_t> message;
    for (;;) {
        std::uint16_t headerLength = 0;
        std::uint16_t dataLength = 0;
        bool refused = false;
        error = ReadMessage(context.device, context.registration, context.connection, headerLength, dataLength,
                            message, &refused);
        if (refused)
            continue;  // a message longer than a read carries is dropped, the connection goes on
        if (error != platform::kErrorSuccess)
            break;
        std::uint32_t type = FieldReader(message).Le32(kMsgOffOpcode).value_or(0);
        if (!WriteTraceRecord(type, context, headerLength, dataLength, message.data())) {
            context.exchange->headerLength = headerLength;
            context.exchange->dataLength = dataLength;
            context.exchange->response = message.data();
            context.response.Set();
        }
        WaitForAcknowledge(context.acknowledge, stopping);
        context.acknowledge.Reset();
    }
    context.exchange->monitorEnded = true;
    platform::Beep(kEndBeepHertz, kEndBeepMs);
    return error;
}

void ReportTeardownFailure(int error)
{
    platform::ShowMessage(platform::FormatText(kTeardownFailedFormat, error));
}

// Closes a connection whose GSM open went unanswered. A GSM close that cannot be sent does not
// stop the closing: left open, the connection's monitor thread would outlive the caller's records.
void TeardownConnection(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                        const platform::Event& response, const platform::Event& acknowledge)
{
    if (int written = TavGsmClose(device, registration, connection, nullptr)) {
        ReportTeardownFailure(written);
    } else if (response.Wait(platform::ScaledTimeout(kDriverTimeoutMs)) == platform::kWaitTimeout) {
        platform::ShowMessage(kGsmCloseTimedOutText);
    }
    response.Reset();
    acknowledge.Set();
    std::uint32_t closeResponse = 0;
    if (int closed = TavClose(device, registration, connection, &closeResponse))
        ReportTeardownFailure(closed);
    else if (closeResponse != 0)
        ReportTeardownFailure(static_cast<int>(closeResponse));
}

}  // namespace
}  // namespace tovik::tav

using namespace tovik;
using namespace tovik::tav;
using namespace tovik::protocol;

int TavOpen(TavDevice device, std::uint32_t registration, const TavAdapterName name, std::uint32_t* connection,
            std::uint32_t* openResponse, TavConnection* record)
{
    if (!record || !record->exchange || !name)
        return AsResult(platform::kErrorInvalidParameter);
    std::shared_ptr<OpenDevice> open = FindDevice(device);
    if (!open)
        return AsResult(platform::kErrorInvalidHandle);
    ResetTraceSequence();

    RequestBlock block = NewRequestBlock(kOpOpen, registration);
    CopyNameSlot(std::span(block).subspan(kOpenOffName, kNameSlotSize), std::span(name, kNameSlotSize));
    if (ErrorCode error = DeviceRequest(open->Handle(), block))
        return AsResult(error);
    const FieldReader answer(block);
    std::uint32_t opened = answer.Le32(kOpenOffConnection).value_or(0);
    *connection = opened;
    *openResponse = answer.Le32(kOpenOffResponse).value_or(0);
    record->device = device;
    record->registration = registration;
    record->connection = opened;

    TavExchange* exchange = record->exchange;
    platform::Event acknowledge = AcknowledgeToSet(*exchange);
    platform::Event response = EventOf(exchange->responseEvent);
    MonitorContext context{open->Handle(), registration, opened, exchange, response, EventOf(exchange->ackEvent),
                           acknowledge};
    open->StartMonitor(
        [context = std::move(context)](const std::atomic<bool>& stopping) { return MonitorThread(context, stopping); });

    std::vector<std::uint8_t> gsmOpen = BuildGsmOpenMessage();
    int result = AsResult(WriteMessage(open->Handle(), registration, opened, kWriteClassManagement,
                                       static_cast<std::uint16_t>(kGsmHeaderSize),
                                       static_cast<std::uint16_t>(kGsmOpenDataSize), gsmOpen.data()));
    if (response.Wait(platform::ScaledTimeout(kDriverTimeoutMs)) == platform::kWaitTimeout) {
        platform::ShowMessage(kGsmOpenTimedOutText);
        TeardownConnection(device, registration, opened, response, acknowledge);
        result = AsResult(platform::kErrorWaitTimeout);
    }
    response.Reset();
    acknowledge.Set();
    return result;
}
