#pragma once
// The device channel: "\\.\NAME" devices served by drivers that live in this process, with
// DeviceIoControl-style control requests and overlapped completion.
//
// Caller side: OpenDevice gives a DeviceHandle; Control issues one request with a completion record
// whose manual-reset event is signalled when the request ends; Result collects the outcome; Cancel
// ends requests with kErrorOperationAborted; Close ends every pending request of the handle with
// kErrorOperationAborted before it returns.
//
// Driver side: implement DeviceDriver and register it under the device name. Transfers are
// buffered: the caller's input is copied into the request's own buffer when the request is issued,
// and the output is copied back when the driver completes it, so a driver thread never touches the
// caller's memory and a request that was cancelled under it cannot make the driver write into freed
// memory. After the completion record's event is signalled the channel touches neither the record
// nor the caller's buffer again.

#include "platform/Errors.h"
#include "platform/Event.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::platform {

// Identifies one open handle on a device, unique for the life of the process.
using DeviceHandleId = std::uint64_t;

// The caller's record of one overlapped request (OVERLAPPED). It must stay valid, and must not be
// reused, until the request has ended; the event is the caller's and is reset when the request is
// issued.
class CompletionRecord {
public:
    CompletionRecord() = default;
    explicit CompletionRecord(Event completionEvent) : event(std::move(completionEvent)) {}
    CompletionRecord(const CompletionRecord&) = delete;
    CompletionRecord& operator=(const CompletionRecord&) = delete;

    Event event;

private:
    friend class DeviceHandle;
    friend class DeviceRequest;
    static constexpr std::uint32_t kNotIssued = 0xFFFFFFFFu;
    static constexpr std::uint32_t kPending = kErrorIoPending;
    // Written by the completing thread (bytes first, then status with release), read by the caller.
    std::atomic<std::uint32_t> m_status{kNotIssued};
    std::atomic<std::size_t> m_bytes{0};
};

// One control request as the driver sees it. Shared between the channel and the driver; the driver
// may keep it and complete it later from any thread.
class DeviceRequest {
public:
    DeviceHandleId Handle() const { return m_handle; }
    std::uint32_t ControlCode() const { return m_code; }
    std::size_t InputSize() const { return m_inputSize; }
    std::size_t OutputSize() const { return m_outputSize; }

    // The request's own buffer: the caller's input as it was when the request was issued, at least
    // OutputSize() bytes long. The driver reads and writes it freely, also after the request ended.
    std::span<std::uint8_t> Buffer() { return m_buffer; }
    std::span<const std::uint8_t> Input() const { return {m_buffer.data(), m_inputSize}; }

    // Ends the request: copies the first bytesReturned bytes of Buffer() (at most OutputSize())
    // to the caller's output buffer, records error (0 for success) and signals the completion
    // event. Returns false when the request had already ended (cancelled, handle closed, or
    // completed before); nothing is copied then.
    bool Complete(ErrorCode error, std::size_t bytesReturned);
    bool IsPending() const;

    // Made by the channel only; public for std::make_shared.
    DeviceRequest(DeviceHandleId handle, std::uint32_t code, const void* input, std::size_t inputSize, void* output,
                  std::size_t outputSize, CompletionRecord& record);
    DeviceRequest(const DeviceRequest&) = delete;
    DeviceRequest& operator=(const DeviceRequest&) = delete;

private:
    friend class DeviceHandle;
    bool Finish(ErrorCode error, std::size_t bytesReturned, bool copyOut);
    bool IsFor(const CompletionRecord* record) const;

    const DeviceHandleId m_handle;
    const std::uint32_t m_code;
    const std::size_t m_inputSize;
    const std::size_t m_outputSize;
    std::vector<std::uint8_t> m_buffer;

    mutable std::mutex m_mutex;
    void* m_output;              // the caller's output buffer; cleared when the request ends
    CompletionRecord* m_record;  // cleared when the request ends
    Event m_event;               // our own handle: signalling it never touches the record
};

// The server side of a device, implemented by the simulated driver.
//
// The channel calls these without holding any of its locks, so a driver may call Complete() from
// inside them. Calls for one handle may come from different threads.
class DeviceDriver {
public:
    virtual ~DeviceDriver() = default;

    // A handle is being opened on the device; return 0 to accept it or the error the open fails with.
    virtual ErrorCode OpenHandle(DeviceHandleId handle) = 0;

    // A control request. Either complete it before returning (the caller then gets its result at
    // once) or keep the pointer and complete it later from any thread (the caller gets
    // kErrorIoPending). A request the driver drops without completing stays pending until it is
    // cancelled or its handle is closed.
    virtual void Control(const std::shared_ptr<DeviceRequest>& request) = 0;

    // The request was ended by the caller (cancelled or its handle closed) with
    // kErrorOperationAborted; drop it. Complete() on it would now return false. This may come
    // while Control() for the same request is still running on another thread.
    virtual void Cancelled(const std::shared_ptr<DeviceRequest>& request) = 0;

    // The handle is closed; all its requests have ended and Cancelled() was called for each.
    virtual void CloseHandle(DeviceHandleId handle) = 0;
};

// Serves "\\.\name" (name case-insensitive, without the "\\.\" prefix) while the returned object
// lives. Handles that are open keep their driver when it is unregistered; new opens fail.
class DeviceRegistration {
public:
    DeviceRegistration() = default;
    ~DeviceRegistration() { Unregister(); }
    DeviceRegistration(DeviceRegistration&& other) noexcept;
    DeviceRegistration& operator=(DeviceRegistration&& other) noexcept;
    DeviceRegistration(const DeviceRegistration&) = delete;
    DeviceRegistration& operator=(const DeviceRegistration&) = delete;

    bool IsValid() const { return m_token != 0; }
    void Unregister();

private:
    friend DeviceRegistration RegisterDevice(std::string_view, std::shared_ptr<DeviceDriver>, ErrorCode*);
    explicit DeviceRegistration(std::uint64_t token) : m_token(token) {}
    std::uint64_t m_token = 0;
};

// Fails (invalid registration, kErrorAlreadyExists in *error) when the name is taken.
DeviceRegistration RegisterDevice(std::string_view name, std::shared_ptr<DeviceDriver> driver,
                                  ErrorCode* error = nullptr);

// A handle on a device. Copies refer to the same open handle (like copies of a Win32 handle
// value); Close() closes it for all of them, and the last copy closes it when it goes.
// A default-constructed handle is the invalid handle. Several threads may issue, collect, cancel
// and close on one handle at the same time (the standing read beside the window thread's writes).
class DeviceHandle {
public:
    DeviceHandle() = default;

    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    DeviceHandleId Id() const;

    // Issues a control request (DeviceIoControl). input is copied at once; output must stay valid
    // until the request has ended, like the record. Returns 0 when the request completed at once
    // successfully, kErrorIoPending when it is pending (the record's event is signalled when it
    // ends), otherwise the error it failed with (also when it failed at once; the event is then
    // signalled too). An invalid or closed handle gives kErrorInvalidHandle without touching the
    // record.
    ErrorCode Control(std::uint32_t code, const void* input, std::size_t inputSize, void* output,
                      std::size_t outputSize, CompletionRecord& record) const;

    // Collects the outcome of a request (GetOverlappedResult): 0 or the error it ended with, and
    // the bytes returned. kErrorIoIncomplete when it has not ended yet and wait is false; with
    // wait true it waits on the record's event first.
    ErrorCode Result(const CompletionRecord& record, std::size_t* bytesReturned = nullptr,
                     bool wait = false) const;

    // Ends the handle's pending request on this record (or all its pending requests when record is
    // null) with kErrorOperationAborted. Returns 0, kErrorNotFound when no pending request matched,
    // kErrorInvalidHandle on a closed handle.
    ErrorCode Cancel(CompletionRecord* record = nullptr) const;

    // Closes the handle: ends its pending requests with kErrorOperationAborted, tells the driver,
    // and returns after both. Closing a closed or invalid handle does nothing.
    void Close() const;

    friend bool operator==(const DeviceHandle& a, const DeviceHandle& b) { return a.m_state == b.m_state; }

    struct State;

private:
    friend DeviceHandle OpenDevice(std::string_view, ErrorCode*);
    explicit DeviceHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// Opens "\\.\NAME" (CreateFile on a device: read and write, existing, overlapped). A name no driver
// serves, or one without the "\\.\" prefix, gives the invalid handle and kErrorFileNotFound; a
// driver refusing the open gives its error.
DeviceHandle OpenDevice(std::string_view path, ErrorCode* error = nullptr);

}  // namespace tovik::platform
