#pragma once
// The LAPD (Q.921) frame that a D-channel trace event carries, as far as this system builds or
// reads one: the octets of the address and control fields, their bits, and the TEI management
// message. The simulated line builds its frames and watches them with these names, and the
// decoder takes frames apart with the same ones.
//
//   address   octet 0: SAPI (6 bits) << 2 | C/R << 1 | EA 0     octet 1: TEI (7 bits) << 1 | EA 1
//   control   I: N(S) << 1 | 0, then N(R) << 1 | P   S: function << 2 | 01, then N(R) << 1 | P/F
//             U: one octet, its P/F bit 0x10
//   TEI management (UI on SAPI 63, TEI 127): entity 0x0F, Ri (16 bits), message type, Ai << 1 | 1

#include <cstddef>
#include <cstdint>

namespace tovik::protocol::lapd {

// Frame octets.
inline constexpr std::size_t kAddressOctet0 = 0;
inline constexpr std::size_t kAddressOctet1 = 1;
inline constexpr std::size_t kControlOctet = 2;
inline constexpr std::size_t kSecondControlOctet = 3;  // I and S frames
inline constexpr std::size_t kMinFrameSize = 3;        // address and one control octet

// Address field.
inline constexpr unsigned kSapiShift = 2;
inline constexpr unsigned kSapiValueMask = 0x3F;
inline constexpr unsigned kCommandResponseBit = 0x02;
inline constexpr unsigned kTeiShift = 1;
inline constexpr unsigned kTeiValueMask = 0x7F;
inline constexpr unsigned kAddressEndBit = 0x01;  // EA, set in the last address octet

inline constexpr std::uint8_t kSapiCallControl = 0;
inline constexpr std::uint8_t kSapiManagement = 63;
inline constexpr std::uint8_t kTeiBroadcast = 127;  // the group TEI

// Control field.
inline constexpr unsigned kInformationFormatMask = 0x01;  // clear: I frame
inline constexpr unsigned kFrameFormatMask = 0x03;
inline constexpr unsigned kSupervisoryFormat = 0x01;
inline constexpr unsigned kSupervisoryFunctionShift = 2;
inline constexpr unsigned kSupervisoryFunctionMask = 0x03;
inline constexpr unsigned kUnnumberedPollFinalBit = 0x10;
inline constexpr unsigned kPollFinalIgnoredMask = 0xEF;   // an unnumbered control octet without its P/F bit
inline constexpr unsigned kUnnumberedInformation = 0x03;  // UI
inline constexpr unsigned kSequenceShift = 1;             // N(S) in the control octet, N(R) in the second
inline constexpr unsigned kSequenceValueMask = 0x7F;
inline constexpr unsigned kSequencePollFinalBit = 0x01;   // of the second control octet

// TEI management message, in the UI frame's information field.
inline constexpr std::size_t kManagementEntityOctet = 3;
inline constexpr std::size_t kTeiReferenceHighOctet = 4;
inline constexpr std::size_t kTeiReferenceLowOctet = 5;
inline constexpr std::size_t kTeiMessageTypeOctet = 6;
inline constexpr std::size_t kTeiActionOctet = 7;
inline constexpr std::size_t kTeiManagementFrameSize = 8;
inline constexpr std::uint8_t kManagementEntity = 0x0F;
inline constexpr unsigned kTeiReferenceHighFactor = 256;
inline constexpr unsigned kTeiActionShift = 1;
inline constexpr unsigned kTeiActionEndBit = 0x01;

// The message type octet.
enum class TeiMessage : std::uint8_t {
    Request = 1,
    Assigned = 2,
    Denied = 3,
    CheckRequest = 4,
    CheckResponse = 5,
    Remove = 6,
    Verify = 7,
};

// Where the layer-3 message starts.
inline constexpr std::size_t kInformationLayer3Offset = 4;
inline constexpr std::size_t kUnnumberedLayer3Offset = 3;

}  // namespace tovik::protocol::lapd
