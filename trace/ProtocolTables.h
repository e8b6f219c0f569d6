#pragma once
// The texts of the D-channel decode: LAPD frame names, TEI management, Q.931 message types,
// information element names and the value tables of the element renderings, with the layouts
// (printf formats, read while compiling) they are shown in. Each text exists here once; the
// decoders, the record objects and the extended listing all take it from here.
//
// Lookups return a view of a string literal; an empty view means the table has no entry for that
// value, and the caller shows its own fallback.

#include "platform/LineLayout.h"
#include "protocol/LapdFrame.h"
#include "protocol/Q931Header.h"

#include <cstdint>
#include <string_view>

namespace tovik::trace {

// ---- LAPD (Q.921) ------------------------------------------------------------------------------

inline constexpr std::string_view kSourceTerminal = "TE";
inline constexpr std::string_view kSourceNetwork = "NT";
inline constexpr char kCommandLetter = 'C';
inline constexpr char kResponseLetter = 'R';
inline constexpr platform::LineFormat kAddressFormat("%.2d-%.3d-%c");  // SAPI, TEI, command/response letter
inline constexpr platform::LineFormat kSequenceFormat("%.3d");  // N(S), N(R)

inline constexpr std::string_view kInformationFrameName = "I";
// Supervisory frame by bits 2-3 of the control octet; empty for 3.
std::string_view SupervisoryFrameName(unsigned function);
// Unnumbered frame by its key, the control octet shifted right by 2 and masked with 0x3B (so the
// P/F bit does not count); empty for an unknown key.
std::string_view UnnumberedFrameName(unsigned key);

// Supervisory functions and unnumbered keys by name.
inline constexpr unsigned kSupervisoryRr = 0;
inline constexpr unsigned kSupervisoryRnr = 1;
inline constexpr unsigned kSupervisoryRej = 2;
inline constexpr unsigned kUnnumberedUi = 0x00;
inline constexpr unsigned kUnnumberedDm = 0x03;
inline constexpr unsigned kUnnumberedDisc = 0x10;
inline constexpr unsigned kUnnumberedUa = 0x18;
inline constexpr unsigned kUnnumberedSabme = 0x1B;
inline constexpr unsigned kUnnumberedFrmr = 0x21;
inline constexpr unsigned kUnnumberedXid = 0x2B;

// SAPI and TEI values with a meaning of their own.
using protocol::lapd::kSapiCallControl;
using protocol::lapd::kSapiManagement;
using protocol::lapd::kTeiBroadcast;

// TEI management message by its type octet (protocol::lapd::TeiMessage); empty otherwise.
std::string_view TeiMessageName(unsigned type);
inline constexpr platform::LineFormat kTeiMessageFormat("ID_%s R:%.5u A:%.3d");  // name, Ri, Ai

// ---- Q.931 message header ----------------------------------------------------------------------

// Only this protocol discriminator is decoded past the message header.
inline constexpr int kProtocolDiscriminatorQ931 = protocol::q931::kProtocolQ931;
inline constexpr platform::LineFormat kUnknownProtocolFormat(" ****UNKNOWN PROTOCOL (%02XH)\n");
inline constexpr platform::LineFormat kCallRefFormat("%c%.5ld");  // flag letter, value modulo kCallRefModulus
inline constexpr char kCallRefFlagSetLetter = 'D';
inline constexpr char kCallRefFlagClearLetter = 'O';
inline constexpr long kCallRefModulus = 100000;
inline constexpr platform::LineFormat kNationalMessageFormat("NATIONAL MSG %02X");  // the national type octet
inline constexpr platform::LineFormat kReservedMessageFormat("Reserved L3 msg %02X");  // the message type

// Message name by message type (bits 0-6 of the type octet); empty for a type without a name.
std::string_view MessageTypeName(unsigned type);

// Message types that call analysis follows.
inline constexpr unsigned kMessageAlerting = 0x01;
inline constexpr unsigned kMessageCallProceeding = 0x02;
inline constexpr unsigned kMessageProgress = 0x03;
inline constexpr unsigned kMessageSetup = 0x05;
inline constexpr unsigned kMessageConnect = 0x07;
inline constexpr unsigned kMessageSetupAcknowledge = 0x0D;
inline constexpr unsigned kMessageConnectAcknowledge = 0x0F;
inline constexpr unsigned kMessageDisconnect = 0x45;
inline constexpr unsigned kMessageRestart = 0x46;
inline constexpr unsigned kMessageRelease = 0x4D;
inline constexpr unsigned kMessageRestartAcknowledge = 0x4E;
inline constexpr unsigned kMessageReleaseComplete = 0x5A;
inline constexpr unsigned kMessageStatusEnquiry = 0x75;
inline constexpr unsigned kMessageInformation = 0x7B;
inline constexpr unsigned kMessageStatus = 0x7D;

// ---- Reverse lookups, for readers of the stored texts -----------------------------------------

// The code whose name is exactly the text, or -1.
int SupervisoryFunctionByName(std::string_view name);
int UnnumberedKeyByName(std::string_view name);
int TeiMessageTypeByName(std::string_view name);
int MessageTypeByName(std::string_view name);

// ---- Information element entries -------------------------------------------------------------

inline constexpr platform::LineFormat kElementIndexFormat("%04X");  // offset of the identifier in the frame
inline constexpr platform::LineFormat kElementIdentifierFormat("%02X");
inline constexpr platform::LineFormat kElementLengthFormat("%02X");  // the length octet
inline constexpr std::string_view kSingleOctetLengthText = "01";
inline constexpr platform::LineFormat kElementNameFormat("%-15s");
inline constexpr platform::LineFormat kUnknownCodesetFormat("UNKNOWN CODESET %d");  // the active codeset
inline constexpr platform::LineFormat kUndefinedValueFormat("UNDEFINED [%02X]");  // the value looked up
inline constexpr std::string_view kUndefinedText = "UNDEFINED";

// Element names, already laid out with kElementNameFormat, in storage that lives as long as the
// program. An identifier without a name gets kUndefinedValueFormat laid out the same way.
std::string_view ElementName(std::uint8_t identifier);
std::string_view SingleOctetElementName(std::uint8_t identifier);
// The congestion level detail, shown by the extended listing only.
std::string_view CongestionLevelDetail(std::uint8_t identifier);

// Information element identifiers of codeset 0.
inline constexpr std::uint8_t kIeSegmentedMessage = 0x00;
inline constexpr std::uint8_t kIeBearerCapability = 0x04;
inline constexpr std::uint8_t kIeCause = 0x08;
inline constexpr std::uint8_t kIeCallIdentity = 0x10;
inline constexpr std::uint8_t kIeCallState = 0x14;
inline constexpr std::uint8_t kIeChannelIdentification = 0x18;
inline constexpr std::uint8_t kIeProgressIndicator = 0x1E;
inline constexpr std::uint8_t kIeNetworkSpecificFacilities = 0x20;
inline constexpr std::uint8_t kIeNotificationIndicator = 0x27;
inline constexpr std::uint8_t kIeDisplay = 0x28;
inline constexpr std::uint8_t kIeDateTime = 0x29;
inline constexpr std::uint8_t kIeKeypadFacility = 0x2C;
inline constexpr std::uint8_t kIeSignal = 0x34;
inline constexpr std::uint8_t kIeInformationRate = 0x40;
inline constexpr std::uint8_t kIeEndToEndTransitDelay = 0x42;
inline constexpr std::uint8_t kIeTransitDelaySelection = 0x43;
inline constexpr std::uint8_t kIePacketBinaryParameters = 0x44;
inline constexpr std::uint8_t kIePacketWindowSize = 0x45;
inline constexpr std::uint8_t kIePacketSize = 0x46;
inline constexpr std::uint8_t kIeClosedUserGroup = 0x47;
inline constexpr std::uint8_t kIeReverseChargeIndication = 0x4A;
inline constexpr std::uint8_t kIeCallingPartyNumber = 0x6C;
inline constexpr std::uint8_t kIeCallingPartySubaddress = 0x6D;
inline constexpr std::uint8_t kIeCalledPartyNumber = 0x70;
inline constexpr std::uint8_t kIeCalledPartySubaddress = 0x71;
inline constexpr std::uint8_t kIeRedirectingNumber = 0x74;
inline constexpr std::uint8_t kIeTransitNetworkSelection = 0x78;
inline constexpr std::uint8_t kIeRestartIndicator = 0x79;
inline constexpr std::uint8_t kIeLowLayerCompatibility = 0x7C;
inline constexpr std::uint8_t kIeHighLayerCompatibility = 0x7D;
inline constexpr std::uint8_t kIeUserUser = 0x7E;
inline constexpr std::uint8_t kIeEscapeForExtension = 0x7F;

// ---- Information element renderings ---------------------------------------------------------

// Bearer capability.
inline constexpr platform::LineFormat kUnknownCodingStandardFormat("Unknown coding standard [%d]");
inline constexpr unsigned kCapabilitySpeech = 0x00;
inline constexpr unsigned kCapabilityUnrestrictedDigital = 0x08;
inline constexpr unsigned kCapabilityRestrictedDigital = 0x09;
inline constexpr unsigned kCapabilityAudio3k1 = 0x10;
inline constexpr unsigned kCapabilityUnrestrictedWithTones = 0x11;
inline constexpr unsigned kCapabilityVideo = 0x18;
std::string_view BearerCapabilityName(unsigned capability);
// Whether the capability is followed by a transfer rate suffix (the digital and video ones).
bool BearerCapabilityTakesRate(unsigned capability);
// Rate suffix, with its leading space, by the transfer rate; empty for a rate without one.
std::string_view BearerRateSuffix(unsigned rate);

// Cause: "(value) text"; a value without a text shows kUndefinedText.
inline constexpr platform::LineFormat kCauseFormat("(%d) %s");
std::string_view CauseText(unsigned value);
inline constexpr unsigned kCauseNormalClearing = 16;
inline constexpr unsigned kCauseNonSelectedUserClearing = 26;
inline constexpr unsigned kCauseNormalUnspecified = 31;
inline constexpr unsigned kCauseMessageTypeNotCompatible = 98;
inline constexpr unsigned kCauseMessageNotCompatible = 101;

std::string_view CallStateName(unsigned state);

// Channel identification.
inline constexpr std::string_view kChannelExclusive = "EXCLUSIVE";
inline constexpr std::string_view kChannelPreferred = "PREFERRED";
inline constexpr std::string_view kChannelDChannel = ", D CHANNEL";
inline constexpr std::string_view kChannelNotCcitt = ", (not CCITT)";
inline constexpr platform::LineFormat kChannelNumberFormat("%d, ");  // a channel number followed by more
inline constexpr platform::LineFormat kChannelLastNumberFormat("%d");  // the last channel number
inline constexpr std::string_view kChannelMoreNumbers = "...";
// Basic interface channel by the information channel selection, 0 to 3.
std::string_view BasicInterfaceChannelName(unsigned selection);
// Other interfaces: channel type prefix of the channel numbers; empty for a type without one.
std::string_view ChannelTypeName(unsigned type);

std::string_view ProgressDescriptionName(unsigned description);
std::string_view NotificationName(unsigned description);

// Date/time: two blanks, then year, month, day, hour, minute and second.
inline constexpr platform::LineFormat kDateTimeFormat("  %.2d:%.2d:%.2d:%.2d:%.2d:%.2d");

std::string_view SignalName(unsigned signal);

// Redirecting number: the reason for redirection, and the text shown when no reason is given.
inline constexpr std::string_view kRedirectUnknown = "UNKNOWN";
std::string_view RedirectingReasonName(unsigned reason);

}  // namespace tovik::trace
