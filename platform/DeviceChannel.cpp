#include "platform/DeviceChannel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace tovik::platform {
namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";

// Folds ASCII letters only, whatever the locale, so "Dev1" and "DEV1" give the same key.
std::string FoldCase(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

struct RegisteredDevice {
    std::uint64_t token;
    std::shared_ptr<DeviceDriver> driver;
};

struct DeviceTable {
    std::mutex mutex;
    std::map<std::string, RegisteredDevice, std::less<>> devices;
    // Both counters start at 1 because 0 means none: Id gives 0 for an empty handle, and
    // Unregister does nothing for token 0.
    std::uint64_t nextToken = 1;
    DeviceHandleId nextHandle = 1;
};

DeviceTable& Devices()
{
    static DeviceTable table;
    return table;
}

void SetError(ErrorCode* error, ErrorCode value)
{
    if (error)
        *error = value;
}

}  // namespace

// ---- DeviceRequest -------------------------------------------------------------------------

DeviceRequest::DeviceRequest(DeviceHandleId handle, std::uint32_t code, const void* input, std::size_t inputSize,
                             void* output, std::size_t outputSize, CompletionRecord& record)
    : m_handle(handle),
      m_code(code),
      m_inputSize(input ? inputSize : 0),
      m_outputSize(output ? outputSize : 0),
      m_buffer(std::max(m_inputSize, m_outputSize)),
      m_output(output),
      m_record(&record),
      m_event(record.event)
{
    // One buffer serves both directions and has the larger size: 8 bytes in and 32 out give 32, of
    // which the first 8 are filled here. Finish later copies the answer out of the same buffer.
    if (m_inputSize)
        std::memcpy(m_buffer.data(), input, m_inputSize);
}

// Ends the request once. A null m_record marks it as ended, so a later call returns false and
// leaves the caller's memory alone. Abort passes copyOut as false, which reports 0 bytes.
bool DeviceRequest::Finish(ErrorCode error, std::size_t bytesReturned, bool copyOut)
{
    std::lock_guard lock(m_mutex);
    if (!m_record)
        return false;
    std::size_t count = 0;
    if (copyOut && m_output) {
        // A driver that claims 40 bytes for a 32-byte output gets 32 copied and 32 reported.
        count = std::min(bytesReturned, m_outputSize);
        std::memcpy(m_output, m_buffer.data(), count);
    }
    CompletionRecord* record = m_record;
    m_record = nullptr;
    m_output = nullptr;
    // Relaxed is enough, because the release store below publishes the count to whoever loads the
    // status with acquire.
    record->m_bytes.store(count, std::memory_order_relaxed);
    // From this store on the caller may free the record: only our own event handle is used after it.
    record->m_status.store(error, std::memory_order_release);
    // Signalled before the unlock: a caller that saw the status and issues the record again on
    // this handle arms its event only after Control's sweep of ended requests has taken this lock
    // (IsPending), so this signal cannot land on the record's next request. A woken waiter meets
    // this lock only in its next Control or Cancel on the handle, by when the few instructions
    // after the wake have long released it.
    m_event.Set();
    return true;
}

bool DeviceRequest::Complete(ErrorCode error, std::size_t bytesReturned)
{
    return Finish(error, bytesReturned, true);
}

bool DeviceRequest::IsPending() const
{
    std::lock_guard lock(m_mutex);
    return m_record != nullptr;
}

bool DeviceRequest::IsFor(const CompletionRecord* record) const
{
    std::lock_guard lock(m_mutex);
    return m_record && (record == nullptr || m_record == record);
}

// ---- DeviceHandle --------------------------------------------------------------------------

struct DeviceHandle::State {
    State(DeviceHandleId handleId, std::shared_ptr<DeviceDriver> handleDriver)
        : id(handleId), driver(std::move(handleDriver))
    {
    }
    ~State() { CloseOnce(); }

    // Ends the given requests with kErrorOperationAborted and tells the driver about each one that
    // was still pending. Returns how many were.
    std::size_t Abort(const std::vector<std::shared_ptr<DeviceRequest>>& requests)
    {
        std::size_t ended = 0;
        for (const auto& request : requests) {
            // False means the driver completed the request in the meantime; it then keeps that
            // result and is not counted.
            if (request->Finish(kErrorOperationAborted, 0, false)) {
                ++ended;
                driver->Cancelled(request);
            }
        }
        return ended;
    }

    void CloseOnce()
    {
        // Held for the whole close, so that a second Close() returns only once the first is done.
        std::lock_guard closing(closeMutex);
        std::vector<std::shared_ptr<DeviceRequest>> pendingNow;
        {
            std::lock_guard lock(mutex);
            if (closed)
                return;
            closed = true;
            pendingNow.swap(pending);
        }
        // Runs without mutex, so that a driver which asks for this handle's validity from
        // Cancelled does not deadlock. The requests end before the driver is told that the handle
        // closes.
        Abort(pendingNow);
        driver->CloseHandle(id);
    }

    const DeviceHandleId id;
    const std::shared_ptr<DeviceDriver> driver;
    std::mutex closeMutex;
    std::mutex mutex;  // guards closed and pending
    bool closed = false;
    std::vector<std::shared_ptr<DeviceRequest>> pending;
};

bool DeviceHandle::IsValid() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return !m_state->closed;
}

DeviceHandleId DeviceHandle::Id() const
{
    return m_state ? m_state->id : 0;
}

ErrorCode DeviceHandle::Control(std::uint32_t code, const void* input, std::size_t inputSize, void* output,
                                std::size_t outputSize, CompletionRecord& record) const
{
    if (!m_state)
        return kErrorInvalidHandle;
    auto request = std::make_shared<DeviceRequest>(m_state->id, code, input, inputSize, output, outputSize, record);
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->closed)
            return kErrorInvalidHandle;
        // Requests that ended since the last call are forgotten here; the list stays short.
        std::erase_if(m_state->pending, [](const auto& r) { return !r->IsPending(); });
        // Armed under the lock, so that a close running now either sees this request or refuses it.
        record.event.Reset();
        // The record is armed before the driver is called, since the driver may complete at once
        // and its result would otherwise be overwritten with pending.
        record.m_bytes.store(0, std::memory_order_relaxed);
        record.m_status.store(CompletionRecord::kPending, std::memory_order_release);
        m_state->pending.push_back(request);
    }
    // Called without the handle's mutex. The driver may end the request before it returns, and
    // then the result itself is returned below instead of kErrorIoPending.
    m_state->driver->Control(request);
    std::lock_guard lock(request->m_mutex);
    if (request->m_record)
        return kErrorIoPending;
    // Ended already (by the driver, or aborted by a cancel or close from another thread). The
    // result is read from the record, which stays ours until this call returns.
    return record.m_status.load(std::memory_order_acquire);
}

ErrorCode DeviceHandle::Result(const CompletionRecord& record, std::size_t* bytesReturned, bool wait) const
{
    std::uint32_t status = record.m_status.load(std::memory_order_acquire);
    // A record that was not passed to Control has no request behind it, so no completion would
    // wake a waiter.
    if (status == CompletionRecord::kNotIssued)
        return kErrorInvalidParameter;
    if (status == CompletionRecord::kPending && wait) {
        // Finish stores the status before it sets the event, so the load after the wait finds the
        // final value.
        record.event.Wait(kInfinite);
        status = record.m_status.load(std::memory_order_acquire);
    }
    if (status == CompletionRecord::kPending)
        return kErrorIoIncomplete;
    if (bytesReturned)
        *bytesReturned = record.m_bytes.load(std::memory_order_relaxed);
    return status;
}

ErrorCode DeviceHandle::Cancel(CompletionRecord* record) const
{
    if (!m_state)
        return kErrorInvalidHandle;
    std::vector<std::shared_ptr<DeviceRequest>> matching;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->closed)
            return kErrorInvalidHandle;
        // Matches are gathered under the lock and ended after it, as Abort calls the driver. A
        // null record matches every pending request. If all matches complete in between, the count
        // is 0 and the answer is kErrorNotFound.
        for (const auto& request : m_state->pending)
            if (request->IsFor(record))
                matching.push_back(request);
    }
    return m_state->Abort(matching) ? kErrorSuccess : kErrorNotFound;
}

void DeviceHandle::Close() const
{
    if (m_state)
        m_state->CloseOnce();
}

DeviceHandle OpenDevice(std::string_view path, ErrorCode* error)
{
    // The prefix is four characters long and a name must follow it: "\\.\Dev1" leads to the key
    // "dev1", while the bare prefix is refused.
    if (path.size() <= kDevicePrefix.size() || path.substr(0, kDevicePrefix.size()) != kDevicePrefix) {
        SetError(error, kErrorFileNotFound);
        return DeviceHandle();
    }
    std::string name = FoldCase(path.substr(kDevicePrefix.size()));
    std::shared_ptr<DeviceDriver> driver;
    DeviceHandleId id = 0;
    {
        DeviceTable& table = Devices();
        std::lock_guard lock(table.mutex);
        auto it = table.devices.find(name);
        if (it != table.devices.end()) {
            driver = it->second.driver;
            id = table.nextHandle++;
        }
    }
    if (!driver) {
        SetError(error, kErrorFileNotFound);
        return DeviceHandle();
    }
    // Asked outside the table's lock, so the driver may open or register devices itself. A refusal
    // uses up the id, which is not given out again.
    if (ErrorCode refused = driver->OpenHandle(id)) {
        SetError(error, refused);
        return DeviceHandle();
    }
    SetError(error, kErrorSuccess);
    // The state shares ownership of the driver, so an open handle goes on working after the device
    // is unregistered.
    return DeviceHandle(std::make_shared<DeviceHandle::State>(id, std::move(driver)));
}

// ---- DeviceRegistration --------------------------------------------------------------------

DeviceRegistration RegisterDevice(std::string_view name, std::shared_ptr<DeviceDriver> driver, ErrorCode* error)
{
    if (name.empty() || !driver) {
        SetError(error, kErrorInvalidParameter);
        return DeviceRegistration();
    }
    DeviceTable& table = Devices();
    std::lock_guard lock(table.mutex);
    std::string key = FoldCase(name);
    if (table.devices.contains(key)) {
        SetError(error, kErrorAlreadyExists);
        return DeviceRegistration();
    }
    std::uint64_t token = table.nextToken++;
    table.devices.emplace(std::move(key), RegisteredDevice{token, std::move(driver)});
    SetError(error, kErrorSuccess);
    return DeviceRegistration(token);
}

DeviceRegistration::DeviceRegistration(DeviceRegistration&& other) noexcept : m_token(other.m_token)
{
    other.m_token = 0;
}

DeviceRegistration& DeviceRegistration::operator=(DeviceRegistration&& other) noexcept
{
    if (this != &other) {
        Unregister();
        m_token = other.m_token;
        other.m_token = 0;
    }
    return *this;
}

void DeviceRegistration::Unregister()
{
    if (!m_token)
        return;
    std::shared_ptr<DeviceDriver> released;  // let go outside the lock: its destructor may do anything
    {
        DeviceTable& table = Devices();
        std::lock_guard lock(table.mutex);
        // Searched by token, not by name. Tokens are not reused, so a device registered later
        // under the same name is not removed by mistake.
        for (auto it = table.devices.begin(); it != table.devices.end(); ++it) {
            if (it->second.token == m_token) {
                released = std::move(it->second.driver);
                table.devices.erase(it);
                break;
            }
        }
    }
    m_token = 0;
}

}  // namespace tovik::platform
