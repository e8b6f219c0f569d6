/*
 * Keeps copies of the requests the driver receives and decodes their fields on demand from the
 * copied bytes. Received runs on the issuing thread while a test may read or clear the list from
 * another, so one mutex guards the switch, the hook and the list.
 */
#include "driver/DriverTap.h"

#include "platform/FieldReader.h"

namespace tovik::driver {
namespace {

// A block too short to hold the field reads as 0, so a 0 can also mean that the field was absent.
std::uint32_t Word32(const std::vector<std::uint8_t>& block, std::size_t offset)
{
    return FieldReader(block).Le32(offset).value_or(0);
}

std::uint16_t Word16(const std::vector<std::uint8_t>& block, std::size_t offset)
{
    return FieldReader(block).Le16(offset).value_or(0);
}

}  // namespace

std::uint32_t TapRecord::Operation() const
{
    return Word32(block, protocol::kReqOffOperation);
}

std::uint32_t TapRecord::Registration() const
{
    return Word32(block, protocol::kReqOffRegistration);
}

std::uint32_t TapRecord::Connection() const
{
    return Word32(block, protocol::kWriteOffConnection);
}

std::uint16_t TapRecord::HeaderLength() const
{
    return Word16(block, protocol::kWriteOffHeaderLength);
}

std::uint16_t TapRecord::DataLength() const
{
    return Word16(block, protocol::kWriteOffDataLength);
}

std::uint8_t TapRecord::WriteClass() const
{
    return FieldReader(block).Octet(protocol::kWriteOffClass).value_or(0);
}

std::span<const std::uint8_t> TapRecord::Message() const
{
    return FieldReader(block).Bytes(protocol::kWriteOffMessage, std::size_t{HeaderLength()} + DataLength());
}

void DriverTap::SetRecording(bool on)
{
    std::lock_guard lock(m_mutex);
    m_recording = on;
}

void DriverTap::SetHook(Hook hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

std::vector<TapRecord> DriverTap::Records() const
{
    std::lock_guard lock(m_mutex);
    // A copy, so the caller can walk it while further requests arrive.
    return m_records;
}

std::vector<TapRecord> DriverTap::Writes() const
{
    std::lock_guard lock(m_mutex);
    std::vector<TapRecord> writes;
    for (const TapRecord& record : m_records)
        if (record.Operation() == protocol::kOpWrite)
            writes.push_back(record);
    return writes;
}

void DriverTap::Clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
}

void DriverTap::Received(const platform::DeviceRequest& request)
{
    Hook hook;
    TapRecord record;
    {
        std::lock_guard lock(m_mutex);
        // With nobody listening the buffer is not copied at all.
        if (!m_recording && !m_hook)
            return;
        hook = m_hook;
        record.handle = request.Handle();
        record.controlCode = request.ControlCode();
        record.outputSize = request.OutputSize();
        auto input = request.Input();
        // Copied at once, because the driver later writes its answer into the request's buffer.
        record.block.assign(input.begin(), input.end());
        if (m_recording)
            m_records.push_back(record);
    }
    // Called on a copy after the lock is released, so a hook may itself call Records or SetHook
    // without deadlock. A hook replaced in the meantime can therefore still get this request.
    if (hook)
        hook(record);
}

}  // namespace tovik::driver
