#pragma once
// A read-only view of octets that cannot be read past its end. The decoders take every octet of a
// frame through one of these: an octet past the end comes back as "absent" (no value) instead of
// whatever lies behind the frame in memory, so a short frame or a lying length octet cannot make a
// decoder read outside the frame.

#include "platform/FieldReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovik::trace {

class OctetReader {
public:
    constexpr OctetReader() = default;
    constexpr explicit OctetReader(std::span<const std::uint8_t> octets) : m_octets(octets) {}

    constexpr std::size_t Size() const { return m_octets.size(); }
    constexpr bool Has(std::size_t index) const { return index < m_octets.size(); }

    // The octet at index, or no value when index lies past the end.
    constexpr std::optional<std::uint8_t> At(std::size_t index) const { return FieldReader(m_octets).Octet(index); }

    // The octets from offset on (empty when offset lies past the end).
    constexpr OctetReader From(std::size_t offset) const
    {
        if (offset >= m_octets.size())
            return OctetReader();
        return OctetReader(m_octets.subspan(offset));
    }

    // Up to count octets from offset on: fewer when the end comes first.
    constexpr std::span<const std::uint8_t> Octets(std::size_t offset, std::size_t count) const
    {
        return FieldReader(m_octets).Bytes(offset, count);
    }

private:
    std::span<const std::uint8_t> m_octets;
};

}  // namespace tovik::trace
