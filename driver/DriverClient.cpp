/*
 * Talks to the driver by sending request blocks through one control code and reading each answer
 * from the same block. Open comes first, then Register, whose registration number goes into the
 * later requests. OpenAdapter returns the connection that Write, StartRead and CloseAdapter name.
 * Reads use a PendingRead, so that one can stay outstanding while other requests are made; the
 * other operations go through Request, which waits for completion.
 */
#include "driver/DriverClient.h"

#include "platform/ByteOrder.h"
#include "platform/FieldReader.h"
#include "platform/Timeouts.h"
#include "protocol/AdapterName.h"
#include "protocol/RequestBlock.h"

#include <algorithm>
#include <cstring>

namespace tovik::driver {

using platform::ErrorCode;

std::uint32_t ReadMessage::Type() const
{
    // The type lies at the same offset as the opcode of a management message; a missing field
    // reads as 0.
    return FieldReader(bytes).Le32(protocol::kMsgOffOpcode).value_or(0);
}

std::uint32_t ReadMessage::Status() const
{
    return FieldReader(bytes).Le32(protocol::kMsgOffStatus).value_or(0);
}

std::span<const std::uint8_t> ReadMessage::Data() const
{
    return FieldReader(bytes).Bytes(headerLength, dataLength);
}

// ---- DriverClient ---------------------------------------------------------------------------

ErrorCode DriverClient::Open(std::string_view path)
{
    ErrorCode error = platform::kErrorSuccess;
    m_handle = platform::OpenDevice(path, &error);
    // The handle decides; error counts only when no handle came back.
    return m_handle ? platform::kErrorSuccess : error;
}

void DriverClient::Close()
{
    m_handle.Close();
}

ErrorCode DriverClient::Request(RequestBlock& block, std::uint32_t timeoutMs) const
{
    platform::CompletionRecord record(platform::Event::Create());
    // The block is both input and output, so the answer replaces the request in place.
    ErrorCode issued = m_handle.Control(protocol::kControlCode, block.data(), block.size(), block.data(), block.size(), record);
    // Anything but pending means the request has already finished or failed, so there is nothing
    // to wait for.
    if (issued != platform::kErrorIoPending)
        return issued;
    if (record.event.Wait(platform::ScaledTimeout(timeoutMs)) == platform::kWaitTimeout) {
        // The cancelled request's own result is dropped; the caller gets the timeout.
        m_handle.Cancel(&record);
        m_handle.Result(record, nullptr, true);  // the record must outlive the request
        return platform::kErrorWaitTimeout;
    }
    return m_handle.Result(record);
}

ErrorCode DriverClient::Register(std::uint32_t& registration, std::vector<std::string>& names)
{
    RequestBlock block = protocol::NewRequestBlock(protocol::kOpRegister, 0);
    // If this fails, the stored registration and the caller's names stay as they were.
    ErrorCode error = Request(block);
    if (error)
        return error;
    const FieldReader answer(block);
    m_registration = registration = answer.Le32(protocol::kReqOffRegistration).value_or(0);
    std::uint32_t count = answer.Le32(protocol::kRegisterOffAdapterCount).value_or(0);
    names.clear();
    // The count comes from the driver, so kNameSlotCount bounds the slots that are read.
    for (std::uint32_t i = 0; i < count && i < protocol::kNameSlotCount; ++i)
        names.push_back(protocol::NameSlotText(
            answer.Bytes(protocol::kRegisterOffNames + i * protocol::kNameSlotSize, protocol::kNameSlotSize)));
    return error;
}

ErrorCode DriverClient::OpenAdapter(std::string_view name, std::uint32_t& connection, std::uint32_t& response)
{
    RequestBlock block = protocol::NewRequestBlock(protocol::kOpOpen, m_registration);
    protocol::WriteNameSlot(name, std::span<std::uint8_t>(block.data() + protocol::kOpenOffName, protocol::kNameSlotSize));
    ErrorCode error = Request(block);
    if (error)
        return error;
    const FieldReader answer(block);
    connection = answer.Le32(protocol::kOpenOffConnection).value_or(0);
    response = answer.Le32(protocol::kOpenOffResponse).value_or(0);
    return error;
}

ErrorCode DriverClient::CloseAdapter(std::uint32_t connection, std::uint32_t& response)
{
    RequestBlock block = protocol::NewRequestBlock(protocol::kOpClose, m_registration);
    WriteLe32(block.data() + protocol::kCloseOffConnection, connection);
    ErrorCode error = Request(block);
    // Filled in even when the request fails, unlike in OpenAdapter, which leaves its outputs alone
    // then.
    response = FieldReader(block).Le32(protocol::kCloseOffResponse).value_or(0);
    return error;
}

ErrorCode DriverClient::Unregister()
{
    RequestBlock block = protocol::NewRequestBlock(protocol::kOpUnregister, m_registration);
    return Request(block);
}

ErrorCode DriverClient::Write(std::uint32_t connection, std::span<const std::uint8_t> message,
                              std::uint16_t headerLength, std::uint8_t writeClass)
{
    RequestBlock block = protocol::NewRequestBlock(protocol::kOpWrite, m_registration);
    WriteLe32(block.data() + protocol::kWriteOffConnection, connection);
    WriteLe16(block.data() + protocol::kWriteOffHeaderLength, headerLength);
    // The data is whatever follows the header, so message must hold at least headerLength bytes.
    WriteLe16(block.data() + protocol::kWriteOffDataLength, static_cast<std::uint16_t>(message.size() - headerLength));
    block[protocol::kWriteOffClass] = writeClass;
    std::memcpy(block.data() + protocol::kWriteOffMessage, message.data(),
                std::min(message.size(), protocol::kMaxWriteMessage));
    return Request(block);
}

std::unique_ptr<DriverClient::PendingRead> DriverClient::StartRead(std::uint32_t connection) const
{
    // On the heap, so the block and the record keep their addresses while the request uses them,
    // even when the caller moves the pointer about.
    auto read = std::make_unique<PendingRead>();
    read->m_handle = m_handle;
    read->m_block = protocol::NewRequestBlock(protocol::kOpRead, m_registration);
    WriteLe32(read->m_block.data() + protocol::kReadOffConnection, connection);
    read->m_issued = m_handle.Control(protocol::kControlCode, read->m_block.data(), read->m_block.size(),
                                      read->m_block.data(), read->m_block.size(), read->m_record);
    return read;
}

ErrorCode DriverClient::PendingRead::Wait(ReadMessage& message, std::uint32_t timeoutMs)
{
    // A request that failed at once has no completion to wait for; one that succeeded at once
    // still has its result collected below.
    if (m_issued != platform::kErrorIoPending && m_issued != platform::kErrorSuccess)
        return m_issued;
    // A timeout leaves the read pending and message untouched, so Wait can be called again.
    if (m_record.event.Wait(platform::ScaledTimeout(timeoutMs)) == platform::kWaitTimeout)
        return platform::kErrorWaitTimeout;
    ErrorCode error = m_handle.Result(m_record);
    if (error)
        return error;
    const FieldReader answer(m_block);
    message.headerLength = answer.Le16(protocol::kReadOffHeaderLength).value_or(0);
    message.dataLength = answer.Le16(protocol::kReadOffDataLength).value_or(0);
    std::span<const std::uint8_t> carried =
        answer.Bytes(protocol::kReadOffMessage, std::size_t{message.headerLength} + message.dataLength);
    message.bytes.assign(carried.begin(), carried.end());
    return error;
}

void DriverClient::PendingRead::Cancel()
{
    m_handle.Cancel(&m_record);
}

DriverClient::PendingRead::~PendingRead()
{
    // The block and the record must outlive the request.
    if (m_issued == platform::kErrorIoPending) {
        // Cancel only asks; the event tells when the request has finished with the memory, hence
        // the wait without a limit.
        m_handle.Cancel(&m_record);
        m_record.event.Wait(platform::kInfinite);
    }
}

ErrorCode DriverClient::Read(std::uint32_t connection, ReadMessage& message, std::uint32_t timeoutMs) const
{
    // The PendingRead is destroyed on return and waits there for a cancelled request to end, so a
    // timed-out Read can take longer than timeoutMs.
    std::unique_ptr<PendingRead> read = StartRead(connection);
    ErrorCode error = read->Wait(message, timeoutMs);
    if (error == platform::kErrorWaitTimeout)
        read->Cancel();
    return error;
}

}  // namespace tovik::driver
