#include "driver/DriverClient.h"

#include "platform/ByteOrder.h"
#include "platform/Timeouts.h"

#include <algorithm>
#include <cstring>

namespace tovik::driver {

using platform::ErrorCode;

std::uint32_t ReadMessage::Type() const
{
    return bytes.size() >= tav::kMsgOffOpcode + 4 ? ReadLe32(bytes.data() + tav::kMsgOffOpcode) : 0;
}

std::uint32_t ReadMessage::Status() const
{
    return bytes.size() >= tav::kMsgOffStatus + 4 ? ReadLe32(bytes.data() + tav::kMsgOffStatus) : 0;
}

std::span<const std::uint8_t> ReadMessage::Data() const
{
    if (headerLength >= bytes.size())
        return {};
    std::size_t length = std::min<std::size_t>(dataLength, bytes.size() - headerLength);
    return std::span<const std::uint8_t>(bytes.data() + headerLength, length);
}

std::vector<std::uint8_t> GsmMessage(std::uint32_t command)
{
    bool open = command == tav::kGsmOpen;
    std::vector<std::uint8_t> message(tav::kGsmHeaderSize + (open ? tav::kGsmOpenDataSize : 0), 0);
    WriteLe16(message.data() + tav::kMsgOffModule, tav::kModuleGsm);
    WriteLe16(message.data() + tav::kMsgOffVersion, tav::kMessageVersion);
    WriteLe32(message.data() + tav::kMsgOffOpcode, command);
    if (open)
        std::memcpy(message.data() + tav::kGsmHeaderSize, tav::kGsmOpenData, tav::kGsmOpenDataSize);
    return message;
}

std::vector<std::uint8_t> LineMessage(std::uint32_t opcode, unsigned link)
{
    std::vector<std::uint8_t> message(tav::kLineHeaderSize, 0);
    WriteLe16(message.data() + tav::kMsgOffModule, tav::kModuleLine);
    WriteLe16(message.data() + tav::kMsgOffVersion, tav::kMessageVersion);
    WriteLe32(message.data() + tav::kMsgOffOpcode, opcode);
    WriteLe32(message.data() + tav::kMsgOffAddressing,
              tav::kAddressingBase + ((link & 0xFF) << tav::kAddressingLinkShift));
    return message;
}

std::vector<std::uint8_t> TraceControlMessage(std::uint32_t mask)
{
    std::vector<std::uint8_t> message = LineMessage(tav::kOpLineTraceControl);
    message.resize(tav::kTraceControlHeaderSize, 0);
    WriteLe32(message.data() + tav::kMsgOffTraceMask, mask);
    return message;
}

std::string NameFromSlot(std::span<const std::uint8_t> slot)
{
    std::string name;
    for (std::size_t i = 0; i + 1 < slot.size(); i += 2) {
        std::uint16_t unit = ReadLe16(slot.data() + i);
        if (unit == 0)
            break;
        name.push_back(unit <= 0xFF ? static_cast<char>(unit) : '?');
    }
    return name;
}

void NameToSlot(std::string_view name, std::span<std::uint8_t> slot)
{
    std::fill(slot.begin(), slot.end(), 0);
    std::size_t units = std::min(name.size(), slot.size() / 2 - 1);
    for (std::size_t i = 0; i < units; ++i)
        WriteLe16(slot.data() + 2 * i, static_cast<std::uint8_t>(name[i]));
}

// ---- DriverClient ---------------------------------------------------------------------------

ErrorCode DriverClient::Open(std::string_view path)
{
    ErrorCode error = platform::kErrorSuccess;
    m_handle = platform::OpenDevice(path, &error);
    return m_handle ? platform::kErrorSuccess : error;
}

void DriverClient::Close()
{
    m_handle.Close();
}

ErrorCode DriverClient::Request(RequestBlock& block, std::uint32_t timeoutMs) const
{
    platform::CompletionRecord record(platform::Event::Create());
    ErrorCode issued = m_handle.Control(tav::kControlCode, block.data(), block.size(), block.data(), block.size(), record);
    if (issued != platform::kErrorIoPending)
        return issued;
    if (record.event.Wait(platform::ScaledTimeout(timeoutMs)) == platform::kWaitTimeout) {
        m_handle.Cancel(&record);
        m_handle.Result(record, nullptr, true);  // the record must outlive the request
        return platform::kErrorWaitTimeout;
    }
    return m_handle.Result(record);
}

ErrorCode DriverClient::Register(std::uint32_t& registration, std::vector<std::string>& names)
{
    RequestBlock block{};
    WriteLe32(block.data(), tav::kOpRegister);
    ErrorCode error = Request(block);
    if (error)
        return error;
    m_registration = registration = ReadLe32(block.data() + tav::kReqOffRegistration);
    std::uint32_t count = ReadLe32(block.data() + tav::kRegisterOffAdapterCount);
    names.clear();
    for (std::uint32_t i = 0; i < count && i < tav::kNameSlotCount; ++i)
        names.push_back(NameFromSlot(
            std::span<const std::uint8_t>(block.data() + tav::kRegisterOffNames + i * tav::kNameSlotSize,
                                          tav::kNameSlotSize)));
    return error;
}

ErrorCode DriverClient::OpenAdapter(std::string_view name, std::uint32_t& connection, std::uint32_t& response)
{
    RequestBlock block{};
    WriteLe32(block.data(), tav::kOpOpen);
    WriteLe32(block.data() + tav::kReqOffRegistration, m_registration);
    NameToSlot(name, std::span<std::uint8_t>(block.data() + tav::kOpenOffName, tav::kNameSlotSize));
    ErrorCode error = Request(block);
    if (error)
        return error;
    connection = ReadLe32(block.data() + tav::kOpenOffConnection);
    response = ReadLe32(block.data() + tav::kOpenOffResponse);
    return error;
}

ErrorCode DriverClient::CloseAdapter(std::uint32_t connection, std::uint32_t& response)
{
    RequestBlock block{};
    WriteLe32(block.data(), tav::kOpClose);
    WriteLe32(block.data() + tav::kReqOffRegistration, m_registration);
    WriteLe32(block.data() + tav::kCloseOffConnection, connection);
    ErrorCode error = Request(block);
    response = ReadLe32(block.data() + tav::kCloseOffResponse);
    return error;
}

ErrorCode DriverClient::Unregister()
{
    RequestBlock block{};
    WriteLe32(block.data(), tav::kOpUnregister);
    WriteLe32(block.data() + tav::kReqOffRegistration, m_registration);
    return Request(block);
}

ErrorCode DriverClient::Write(std::uint32_t connection, std::span<const std::uint8_t> message,
                              std::uint16_t headerLength, std::uint8_t writeClass)
{
    RequestBlock block{};
    WriteLe32(block.data(), tav::kOpWrite);
    WriteLe32(block.data() + tav::kReqOffRegistration, m_registration);
    WriteLe32(block.data() + tav::kWriteOffConnection, connection);
    WriteLe16(block.data() + tav::kWriteOffHeaderLength, headerLength);
    WriteLe16(block.data() + tav::kWriteOffDataLength, static_cast<std::uint16_t>(message.size() - headerLength));
    block[tav::kWriteOffClass] = writeClass;
    std::memcpy(block.data() + tav::kWriteOffMessage, message.data(),
                std::min(message.size(), tav::kMaxWriteMessage));
    return Request(block);
}

std::unique_ptr<DriverClient::PendingRead> DriverClient::StartRead(std::uint32_t connection) const
{
    auto read = std::make_unique<PendingRead>();
    read->m_handle = m_handle;
    WriteLe32(read->m_block.data(), tav::kOpRead);
    WriteLe32(read->m_block.data() + tav::kReqOffRegistration, m_registration);
    WriteLe32(read->m_block.data() + tav::kReadOffConnection, connection);
    read->m_issued = m_handle.Control(tav::kControlCode, read->m_block.data(), read->m_block.size(),
                                      read->m_block.data(), read->m_block.size(), read->m_record);
    return read;
}

ErrorCode DriverClient::PendingRead::Wait(ReadMessage& message, std::uint32_t timeoutMs)
{
    if (m_issued != platform::kErrorIoPending && m_issued != platform::kErrorSuccess)
        return m_issued;
    if (m_record.event.Wait(platform::ScaledTimeout(timeoutMs)) == platform::kWaitTimeout)
        return platform::kErrorWaitTimeout;
    ErrorCode error = m_handle.Result(m_record);
    if (error)
        return error;
    message.headerLength = ReadLe16(m_block.data() + tav::kReadOffHeaderLength);
    message.dataLength = ReadLe16(m_block.data() + tav::kReadOffDataLength);
    std::size_t length = std::min<std::size_t>(std::size_t{message.headerLength} + message.dataLength,
                                               tav::kMaxReadMessage);
    message.bytes.assign(m_block.begin() + tav::kReadOffMessage, m_block.begin() + tav::kReadOffMessage + length);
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
        m_handle.Cancel(&m_record);
        m_record.event.Wait(platform::kInfinite);
    }
}

ErrorCode DriverClient::Read(std::uint32_t connection, ReadMessage& message, std::uint32_t timeoutMs) const
{
    std::unique_ptr<PendingRead> read = StartRead(connection);
    ErrorCode error = read->Wait(message, timeoutMs);
    if (error == platform::kErrorWaitTimeout)
        read->Cancel();
    return error;
}

}  // namespace tovik::driver
