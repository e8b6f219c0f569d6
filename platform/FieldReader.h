#pragma once
// A read-only view of a little-endian block (a request block, a message, a status block) whose
// fields cannot be read past its end: a field that does not lie wholly inside the block comes back
// as "absent" (no value), so a short answer or a length that claims too much never makes a reader
// look outside the bytes it was given. The field offsets are the protocol's; the view checks them.

#include "platform/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovik {

class FieldReader {
public:
    constexpr FieldReader() = default;
    constexpr explicit FieldReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    constexpr std::size_t Size() const { return m_bytes.size(); }
    // True when size bytes from offset lie inside the block.
    constexpr bool Holds(std::size_t offset, std::size_t size) const
    {
        return offset <= m_bytes.size() && size <= m_bytes.size() - offset;
    }

    constexpr std::optional<std::uint8_t> Octet(std::size_t offset) const
    {
        if (!Holds(offset, 1))
            return std::nullopt;
        return m_bytes[offset];
    }
    std::optional<std::uint16_t> Le16(std::size_t offset) const
    {
        if (!Holds(offset, 2))
            return std::nullopt;
        return ReadLe16(m_bytes.data() + offset);
    }
    std::optional<std::uint32_t> Le32(std::size_t offset) const
    {
        if (!Holds(offset, 4))
            return std::nullopt;
        return ReadLe32(m_bytes.data() + offset);
    }

    // Up to size bytes from offset: fewer when the end comes first, none past it.
    constexpr std::span<const std::uint8_t> Bytes(std::size_t offset, std::size_t size) const
    {
        if (offset >= m_bytes.size())
            return {};
        const std::size_t available = m_bytes.size() - offset;
        return m_bytes.subspan(offset, size < available ? size : available);
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

}  // namespace tovik
