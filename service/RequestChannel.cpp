/*
 * Carries the library's calls to the driver. TavRegister puts an opened device into a shared
 * table; the later calls look it up there, fill in a request block, let DeviceRequest send it and
 * wait, and read any answer out of that same block. The table hands out shared references, so a
 * device object outlives its table entry while a call still uses it. Shutting down has a fixed
 * order: out of the table, unregister request, handle closed, monitor threads joined.
 */
#include "service/RequestChannel.h"

#include "platform/ByteOrder.h"
#include "platform/Event.h"
#include "platform/FieldReader.h"
#include "platform/MessageHooks.h"
#include "platform/SystemInfo.h"
#include "platform/Timeouts.h"
#include "protocol/AdapterName.h"
#include "protocol/RequestBlock.h"
#include "service/ServiceTexts.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace tovik::tav {
using namespace protocol;
namespace {

// Neither is a result the caller could take for a device that did not open (6).
constexpr ErrorCode kPlatformUnknownResult = platform::kErrorGenFailure;
constexpr ErrorCode kPlatformUnsupportedResult = platform::kErrorNotSupported;

// The mutex guards the map in AddDevice, FindDevice and RemoveDevice. The key is the handle's id,
// the same number the caller holds as its TavDevice.
struct DeviceTable {
    std::mutex mutex;
    std::map<platform::DeviceHandleId, std::shared_ptr<OpenDevice>> devices;
};

// Never destroyed: a registration the caller never closed keeps its monitor thread reading until
// the process ends, and joining it at exit would wait for ever.
DeviceTable& Devices()
{
    static DeviceTable* table = new DeviceTable;
    return *table;
}

// Undoes the cast in AddDevice. The pointer only carries a number and is never dereferenced, so a
// stale value is harmless to look up.
platform::DeviceHandleId IdOf(TavDevice device)
{
    return reinterpret_cast<std::uintptr_t>(device);
}

}  // namespace

ErrorCode DeviceRequest(const platform::DeviceHandle& device, RequestBlock& block)
{
    // Decided before the request is issued: from then on the block is the driver's until it ends.
    bool standingRead = FieldReader(block).Le32(kReqOffOperation) == kOpRead;
    platform::CompletionRecord record(platform::Event::Create());
    // The block is both input and output, so the answer overwrites the request. Any result but
    // pending is final, success included, and leaves nothing to wait for.
    ErrorCode issued = device.Control(kControlCode, block.data(), block.size(), block.data(), block.size(), record);
    if (issued != platform::kErrorIoPending)
        return issued;
    std::uint32_t limit = standingRead ? platform::kInfinite : platform::ScaledTimeout(kDriverTimeoutMs);
    // Blocks on the completion event: the driver's worker wakes this thread when it completes.
    if (record.event.Wait(limit) == platform::kWaitTimeout) {
        // Cancelling only asks for the end. The record lives on this stack and the block belongs
        // to the caller, so returning before the waiting Result call below would leave the driver
        // writing into memory already given up. Its result is dropped: a request that completes
        // just now still counts as timed out.
        device.Cancel(&record);
        device.Result(record, nullptr, true);  // the driver has let go of the request after this
        platform::ShowMessage(kRequestTimedOutText);
        return platform::kErrorWaitTimeout;
    }
    return device.Result(record);
}

ErrorCode WriteMessage(const platform::DeviceHandle& device, std::uint32_t registration, std::uint32_t connection,
                       std::uint8_t writeClass, std::uint16_t headerLength, std::uint16_t dataLength,
                       const std::uint8_t* message)
{
    std::size_t length = std::size_t{headerLength} + dataLength;
    // A null message is accepted only when both lengths are 0. With the limit of 315, 15 + 300 is
    // sent and 16 + 300 is refused before a block is built.
    if (length > kMaxWriteMessage || (length > 0 && !message))
        return platform::kErrorInvalidParameter;
    RequestBlock block = NewRequestBlock(kOpWrite, registration);
    WriteLe32(block.data() + kWriteOffConnection, connection);
    WriteLe16(block.data() + kWriteOffHeaderLength, headerLength);
    WriteLe16(block.data() + kWriteOffDataLength, dataLength);
    block[kWriteOffClass] = writeClass;
    if (length > 0)
        std::memcpy(block.data() + kWriteOffMessage, message, length);
    return DeviceRequest(device, block);
}

ErrorCode ReadMessage(const platform::DeviceHandle& device, std::uint32_t registration, std::uint32_t connection,
                      std::uint16_t& headerLength, std::uint16_t& dataLength, std::vector<std::uint8_t>& bytes,
                      bool* refused)
{
    // Cleared first, so that it is also false when the driver itself fails the read. That lets the
    // caller tell a refused message from a driver error with the same number.
    if (refused)
        *refused = false;
    RequestBlock block = NewRequestBlock(kOpRead, registration);
    WriteLe32(block.data() + kReadOffConnection, connection);
    if (ErrorCode error = DeviceRequest(device, block))
        return error;
    const FieldReader answer(block);
    std::uint16_t header = answer.Le16(kReadOffHeaderLength).value_or(0);
    std::uint16_t data = answer.Le16(kReadOffDataLength).value_or(0);
    std::size_t length = std::size_t{header} + data;
    // The lengths come from the driver and are checked before they size the copy: 16 + 300 = 316
    // still fits, 17 + 300 is refused. The caller's lengths and bytes are untouched until this has
    // passed.
    if (length > kMaxReadMessage) {
        if (refused)
            *refused = true;
        return platform::kErrorInvalidData;
    }
    headerLength = header;
    dataLength = data;
    std::span<const std::uint8_t> message = answer.Bytes(kReadOffMessage, length);
    bytes.assign(message.begin(), message.end());
    return platform::kErrorSuccess;
}

// ---- Device table ---------------------------------------------------------------------------

void OpenDevice::StartMonitor(MonitorBody body)
{
    // Shared by the thread's body and the Monitor entry, so the flag exists as long as either
    // needs it.
    auto stopping = std::make_shared<std::atomic<bool>>(false);
    platform::Thread thread([body = std::move(body), stopping] { return body(*stopping); });
    std::unique_lock lock(m_mutex);
    // The thread is already running here. Testing m_closed and adding the entry under one lock
    // means that CloseAndJoin either finds this monitor in the list, or has set m_closed and
    // leaves the joining to this call.
    if (!m_closed) {
        m_monitors.push_back(Monitor{std::move(stopping), std::move(thread)});
        return;
    }
    lock.unlock();
    // Closed under our feet: its read fails at once on the closed handle.
    stopping->store(true);
    thread.Join();
}

void OpenDevice::CloseAndJoin()
{
    m_handle.Close();
    // The list is swapped out so that the joins run without the lock. A second call, such as the
    // destructor's after TavUnregister, finds it empty and joins nothing.
    std::vector<Monitor> monitors;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        monitors.swap(m_monitors);
    }
    // Every flag is set before the first join, so the threads wind down together and not one after
    // another.
    for (Monitor& monitor : monitors)
        monitor.stopping->store(true);
    for (Monitor& monitor : monitors)
        monitor.thread.Join();
}

TavDevice AddDevice(platform::DeviceHandle handle)
{
    // Taken before the handle is moved from on the next line.
    platform::DeviceHandleId id = handle.Id();
    auto device = std::make_shared<OpenDevice>(std::move(handle));
    DeviceTable& table = Devices();
    std::lock_guard lock(table.mutex);
    table.devices[id] = std::move(device);
    return reinterpret_cast<TavDevice>(static_cast<std::uintptr_t>(id));
}

std::shared_ptr<OpenDevice> FindDevice(TavDevice device)
{
    DeviceTable& table = Devices();
    std::lock_guard lock(table.mutex);
    auto it = table.devices.find(IdOf(device));
    return it == table.devices.end() ? nullptr : it->second;
}

std::shared_ptr<OpenDevice> RemoveDevice(TavDevice device)
{
    DeviceTable& table = Devices();
    std::lock_guard lock(table.mutex);
    auto it = table.devices.find(IdOf(device));
    if (it == table.devices.end())
        return nullptr;
    // Moved out before the erase, so that the device is not destroyed there: its destructor joins
    // the monitor threads, which must not happen under the table's lock.
    std::shared_ptr<OpenDevice> removed = std::move(it->second);
    table.devices.erase(it);
    return removed;
}

}  // namespace tovik::tav

// ---- Exports --------------------------------------------------------------------------------

using namespace tovik;
using namespace tovik::tav;
using namespace tovik::protocol;

// When the driver fails the register request, *device is still a valid table entry and the caller
// has to close it; the registration, count and names are then left unwritten.
int TavRegister(TavDevice* device, std::uint32_t* registration, std::uint32_t* adapterCount,
                TavAdapterName names[kTavAdapterSlots])
{
    platform::PlatformVersion version;
    if (!platform::GetPlatformVersion(version)) {
        platform::ShowMessage(kCannotDeterminePlatformText);
        return AsResult(kPlatformUnknownResult);
    }
    std::string_view path;
    if (version.platformId == platform::kPlatformWin32Nt)
        path = kDeviceNameNt;
    else if (version.platformId == platform::kPlatformWindows)
        path = kDeviceNameVxd;
    if (path.empty()) {
        platform::ShowMessage(kUnsupportedPlatformText);
        return AsResult(kPlatformUnsupportedResult);
    }

    platform::DeviceHandle handle = platform::OpenDevice(path);
    *device = handle ? AddDevice(handle) : kTavInvalidDevice;
    if (!handle)
        return AsResult(platform::kErrorInvalidHandle);

    RequestBlock block = NewRequestBlock(kOpRegister, 0);
    ErrorCode error = DeviceRequest(handle, block);
    if (error == platform::kErrorSuccess) {
        const FieldReader answer(block);
        *registration = answer.Le32(kReqOffRegistration).value_or(0);
        *adapterCount = answer.Le32(kRegisterOffAdapterCount).value_or(0);
        // All slots are copied, whatever the adapter count says. Slot 2, for example, starts 2 *
        // kNameSlotSize bytes after kRegisterOffNames.
        for (std::size_t slot = 0; slot < kNameSlotCount; ++slot)
            CopyNameSlot(names[slot], answer.Bytes(kRegisterOffNames + slot * kNameSlotSize, kNameSlotSize));
    }
    platform::NamedMutex::Create(kIncomingQueueMutexName).Detach();
    return AsResult(error);
}

int TavUnregister(TavDevice device, std::uint32_t registration)
{
    // Taken out first, so that later calls, a second unregister among them, get 6. The request
    // below still needs the open handle, hence the close comes last, even after an error.
    std::shared_ptr<OpenDevice> open = RemoveDevice(device);
    if (!open)
        return AsResult(platform::kErrorInvalidHandle);
    RequestBlock block = NewRequestBlock(kOpUnregister, registration);
    ErrorCode error = DeviceRequest(open->Handle(), block);
    open->CloseAndJoin();
    return AsResult(error);
}

int TavClose(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint32_t* closeResponse)
{
    // With an unknown handle *closeResponse is not written, and TavUnregister below supplies the
    // 6.
    if (std::shared_ptr<OpenDevice> open = FindDevice(device)) {
        RequestBlock block = NewRequestBlock(kOpClose, registration);
        WriteLe32(block.data() + kCloseOffConnection, connection);
        DeviceRequest(open->Handle(), block);  // its result is not the caller's: the response says it
        if (closeResponse)
            *closeResponse = FieldReader(block).Le32(kCloseOffResponse).value_or(0);
    }
    return TavUnregister(device, registration);
}

int TavWrite(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint8_t writeClass,
             std::uint16_t headerLength, std::uint16_t dataLength, const void* message)
{
    std::shared_ptr<OpenDevice> open = FindDevice(device);
    if (!open)
        return AsResult(platform::kErrorInvalidHandle);
    return AsResult(WriteMessage(open->Handle(), registration, connection, writeClass, headerLength, dataLength,
                                 static_cast<const std::uint8_t*>(message)));
}

int TavRead(TavDevice device, std::uint32_t registration, std::uint32_t connection, std::uint16_t* headerLength,
            std::uint16_t* dataLength, std::uint8_t** message)
{
    std::shared_ptr<OpenDevice> open = FindDevice(device);
    if (!open)
        return AsResult(platform::kErrorInvalidHandle);
    std::uint16_t header = 0;
    std::uint16_t data = 0;
    std::vector<std::uint8_t> bytes;
    if (ErrorCode error = ReadMessage(open->Handle(), registration, connection, header, data, bytes))
        return AsResult(error);
    // At least one byte is asked for, because malloc(0) may return null, which would look like
    // lack of memory. An empty message thus also gives the caller a buffer to free.
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!buffer)
        return AsResult(platform::kErrorNotEnoughMemory);
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    *headerLength = header;
    *dataLength = data;
    *message = buffer;
    return AsResult(platform::kErrorSuccess);
}
