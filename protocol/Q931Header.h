#pragma once
// The Q.931 message that a LAPD I or UI frame carries, as far as this system builds or reads one:
// the octets of its header and the bits in them, and the two shapes of an information element.
// The simulated line builds its messages and watches them with these names, and the decoder takes
// messages apart with the same ones.
//
//   octet 0   protocol discriminator (0x08)
//   octet 1   call reference length (low 4 bits): 1 on a basic-rate line, 0 for the dummy
//   octets 2  the call reference: flag << 7 | value, then further value octets
//   then      the message type (7 bits), then the information elements: single-octet ones
//             (bit 8 set) or identifier, length, contents

#include <cstddef>
#include <cstdint>

namespace tovik::protocol::q931 {

// Header octets, counted from the protocol discriminator.
inline constexpr std::size_t kProtocolOctet = 0;
inline constexpr std::size_t kCallRefLengthOctet = 1;
inline constexpr std::size_t kCallRefOctet = 2;  // the first of them
// Discriminator, call reference length and message type: the header beside its call reference,
// and the whole header with the dummy call reference.
inline constexpr std::size_t kHeaderOctetsBesideCallRef = 3;

inline constexpr std::uint8_t kProtocolQ931 = 0x08;
inline constexpr unsigned kCallRefLengthMask = 0x0F;
inline constexpr std::uint8_t kBasicRateCallRefLength = 1;
inline constexpr std::uint8_t kDummyCallRefLength = 0;
inline constexpr unsigned kCallRefFlagBit = 0x80;    // of the first call reference octet
inline constexpr unsigned kCallRefValueMask = 0x7F;  // of the first call reference octet
inline constexpr unsigned kMessageTypeMask = 0x7F;

// An information element whose identifier has this bit set is a single octet; the others have
// an identifier and a length octet before their contents.
inline constexpr unsigned kSingleOctetBit = 0x80;
inline constexpr std::size_t kElementHeaderSize = 2;

}  // namespace tovik::protocol::q931
