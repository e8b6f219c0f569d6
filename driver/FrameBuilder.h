#pragma once
// Q.921 frames and Q.931 messages as the simulated line puts them on the D channel.
//
// C/R bit (Q.921 3.3.2): commands from the network side carry 1, commands from the user side 0;
// responses the other way round. Call reference flag (Q.931 4.3): 0 in messages sent by the side
// that allocated the call reference, 1 in those sent towards it.

#include "protocol/LapdFrame.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::driver {

enum class Side : std::uint8_t { Te, Nt };

inline constexpr Side Other(Side side) { return side == Side::Te ? Side::Nt : Side::Te; }

using protocol::lapd::kSapiCallControl;
using protocol::lapd::kSapiManagement;
using protocol::lapd::kTeiBroadcast;
inline constexpr std::uint8_t kTeiFirstAutomatic = 64;

enum class SupervisoryType : std::uint8_t { RR = 0, RNR = 1, REJ = 2 };

// Control octets of the unnumbered frames with P/F clear.
enum class UnnumberedType : std::uint8_t {
    UI = 0x03,
    DM = 0x0F,
    DISC = 0x43,
    UA = 0x63,
    SABME = 0x6F,
    FRMR = 0x87,
    XID = 0xAF,
};

using protocol::lapd::TeiMessage;
inline constexpr std::uint8_t kTeiActionAny = 127;

std::uint8_t AddressOctet0(std::uint8_t sapi, bool crBit);
std::uint8_t AddressOctet1(std::uint8_t tei);
bool CrBit(Side sender, bool command);

std::vector<std::uint8_t> BuildIFrame(Side sender, std::uint8_t sapi, std::uint8_t tei, unsigned ns, unsigned nr,
                                      bool poll, std::span<const std::uint8_t> layer3);
std::vector<std::uint8_t> BuildSFrame(Side sender, bool command, std::uint8_t sapi, std::uint8_t tei,
                                      SupervisoryType type, unsigned nr, bool pollFinal);
std::vector<std::uint8_t> BuildUFrame(Side sender, bool command, std::uint8_t sapi, std::uint8_t tei,
                                      UnnumberedType type, bool pollFinal,
                                      std::span<const std::uint8_t> info = {});
// UI command on SAPI 63, TEI 127: reference number Ri, action indicator Ai.
std::vector<std::uint8_t> BuildTeiManagement(Side sender, TeiMessage message, std::uint16_t ri, std::uint8_t ai);

// ---- Q.931 ----------------------------------------------------------------------------------

// The header's octets and bits are named in protocol/Q931Header.h.

enum class MessageType : std::uint8_t {
    Alerting = 0x01,
    CallProceeding = 0x02,
    Progress = 0x03,
    Setup = 0x05,
    Connect = 0x07,
    SetupAcknowledge = 0x0D,
    ConnectAcknowledge = 0x0F,
    Disconnect = 0x45,
    Release = 0x4D,
    ReleaseComplete = 0x5A,
    Notify = 0x6E,
    StatusEnquiry = 0x75,
    Information = 0x7B,
    Status = 0x7D,
};

enum ElementId : std::uint8_t {
    kIeSendingComplete = 0xA1,
    kIeBearerCapability = 0x04,
    kIeCause = 0x08,
    kIeCallState = 0x14,
    kIeChannelIdentification = 0x18,
    kIeProgressIndicator = 0x1E,
    kIeNotificationIndicator = 0x27,
    kIeDisplay = 0x28,
    kIeKeypad = 0x2C,
    kIeSignal = 0x34,
    kIeSpid = 0x3A,
    kIeEndpointIdentifier = 0x3B,
    kIeCallingPartyNumber = 0x6C,
    kIeCalledPartyNumber = 0x70,
};

// Cause values (Q.850) and locations used on the line.
inline constexpr std::uint8_t kCauseNormalClearing = 16;
inline constexpr std::uint8_t kCauseUserBusy = 17;
inline constexpr std::uint8_t kCauseNoAnswer = 19;
inline constexpr std::uint8_t kCauseStatusEnquiryResponse = 30;
inline constexpr std::uint8_t kLocationUser = 0;
inline constexpr std::uint8_t kLocationLocalNetwork = 2;

// Call states (Q.931 4.5.7) the simulated calls report.
inline constexpr std::uint8_t kCallStateActive = 10;
inline constexpr std::uint8_t kCallStateCallReceived = 7;
inline constexpr std::uint8_t kCallStateOutgoingProceeding = 3;

// Signal values.
inline constexpr std::uint8_t kSignalRingBackOn = 0x01;
inline constexpr std::uint8_t kSignalBusyToneOn = 0x04;
inline constexpr std::uint8_t kSignalTonesOff = 0x3F;
inline constexpr std::uint8_t kSignalAlertingPattern0 = 0x40;
inline constexpr std::uint8_t kSignalAlertingOff = 0x4F;

class Q931Message {
public:
    // A one-octet call reference (basic rate); flag as the sender sees it.
    Q931Message(MessageType type, std::uint8_t callReference, bool flag);
    // The dummy call reference (length 0).
    explicit Q931Message(MessageType type);

    Q931Message& Add(std::uint8_t identifier, std::initializer_list<std::uint8_t> contents);
    Q931Message& Add(std::uint8_t identifier, std::span<const std::uint8_t> contents);
    Q931Message& AddSingle(std::uint8_t octet);

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Information element contents (without identifier and length).
std::vector<std::uint8_t> BearerCapabilitySpeech();
std::vector<std::uint8_t> BearerCapabilityDigital64k();
// Basic-rate channel selection: b 1 or 2, or 0 for "any channel".
std::vector<std::uint8_t> ChannelIdentification(bool exclusive, unsigned b);
std::vector<std::uint8_t> CauseElement(std::uint8_t location, std::uint8_t cause);
// Type of number national, plan ISDN/telephony, presentation allowed (calling party).
std::vector<std::uint8_t> CallingPartyNumber(std::string_view digits);
std::vector<std::uint8_t> CalledPartyNumber(std::string_view digits);
std::vector<std::uint8_t> EndpointIdentifier(std::uint8_t usid, std::uint8_t tid);
std::vector<std::uint8_t> TextContents(std::string_view text);

}  // namespace tovik::driver
