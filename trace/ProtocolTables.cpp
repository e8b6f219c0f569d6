#include "trace/ProtocolTables.h"

#include "platform/LineLayout.h"

#include <array>
#include <cstddef>

namespace tovik::trace {
namespace {

// The code is one octet wide, so every entry fits a 256-slot index. The name is a view, so it must
// refer to text that lives as long as the program, such as a literal.
struct ValueName {
    std::uint8_t code;
    std::string_view name;
};

using NameIndex = std::array<std::string_view, 256>;
using protocol::lapd::TeiMessage;

// A value table indexed by code, built while compiling; a table with a code listed twice or an
// entry without a name (a miscounted array) does not compile.
template <std::size_t N>
consteval NameIndex IndexByCode(const std::array<ValueName, N>& table)
{
    // Slots the table does not mention stay empty views, which is how a lookup later tells an
    // unlisted code.
    NameIndex index{};
    for (const ValueName& entry : table) {
        // A throw reached during constant evaluation stops the build. An array declared for 8
        // entries but given 7 ends in a zeroed entry with no name, and is caught here.
        if (entry.name.empty())
            throw "entry without a name";
        if (!index[entry.code].empty())
            throw "code listed twice";
        index[entry.code] = entry.name;
    }
    return index;
}

// Callers pass an unsigned that may exceed an octet: 300 gives an empty view instead of a read
// past the index.
std::string_view Find(const NameIndex& index, unsigned code)
{
    return code < index.size() ? index[code] : std::string_view();
}

// Compares whole names, case included, and returns the first match. IndexByCode checks for
// repeated codes but not repeated names, so a second entry with the same name could not be reached
// from here. The result -1 cannot be mistaken for a code, since codes run from 0 to 255.
template <std::size_t N>
int FindByName(const std::array<ValueName, N>& table, std::string_view name)
{
    for (const ValueName& entry : table) {
        if (entry.name.size() == name.size() && entry.name == name)
            return entry.code;
    }
    return -1;
}

// ---- LAPD

constexpr std::array<ValueName, 3> kSupervisoryFrames{{
    {0, "RR"},
    {1, "RNR"},
    {2, "REJ"},
}};

// Keys are the control octet without its P/F bit, shifted right by 2: UI 0x03, DM 0x0F, DISC 0x43,
// UA 0x63, SABME 0x6F, FRMR 0x87, XID 0xAF.
constexpr std::array<ValueName, 7> kUnnumberedFrames{{
    {0x00, "UI"},
    {0x03, "DM"},
    {0x10, "DISC"},
    {0x18, "UA"},
    {0x1B, "SABE"},
    {0x21, "FRMR"},
    {0x2B, "XID"},
}};

constexpr ValueName TeiMessageNamed(TeiMessage type, std::string_view name)
{
    return {static_cast<std::uint8_t>(type), name};
}

constexpr std::array<ValueName, 7> kTeiMessages{{
    TeiMessageNamed(TeiMessage::Request, "REQ"),
    TeiMessageNamed(TeiMessage::Assigned, "ASN"),
    TeiMessageNamed(TeiMessage::Denied, "DEN"),
    TeiMessageNamed(TeiMessage::CheckRequest, "CRQ"),
    TeiMessageNamed(TeiMessage::CheckResponse, "CRS"),
    TeiMessageNamed(TeiMessage::Remove, "REM"),
    TeiMessageNamed(TeiMessage::Verify, "VER"),
}};

// ---- Q.931 messages

constexpr std::array<ValueName, 25> kMessageTypes{{
    {0x01, "ALERTING"},
    {0x02, "CALL PROCEEDING"},
    {0x03, "PROGRESS"},
    {0x05, "SETUP"},
    {0x07, "CONNECT"},
    {0x0D, "SETUP ACKNOWLEDGE"},
    {0x0F, "CONNECT ACKNOWLEDGE"},
    {0x20, "USER INFORMATION"},
    {0x21, "SUSPEND REJECT"},
    {0x22, "RESUME REJECT"},
    {0x25, "SUSPEND"},
    {0x26, "RESUME"},
    {0x2D, "SUSPEND ACKNOWLEDGE"},
    {0x2E, "RESUME ACKNOWLEDGE"},
    {0x45, "DISCONNECT"},
    {0x46, "RESTART"},
    {0x4D, "RELEASE"},
    {0x4E, "RESTART ACKNOWLEDGE"},
    {0x5A, "RELEASE COMPLETE"},
    {0x60, "SEGMENT"},
    {0x6E, "NOTIFY"},
    {0x75, "STATUS ENQUIRY"},
    {0x79, "CONGESTION CONTROL"},
    {0x7B, "INFORMATION"},
    {0x7D, "STATUS"},
}};

// ---- Information elements

// Single-octet elements by the upper four bits of the identifier; 0xA0 alone is named apart.
constexpr std::array<ValueName, 4> kSingleOctetElements{{
    {0x9, "SHIFT"},
    {0xA, "SENDING COMPLET"},
    {0xB, "CONGESTION LVL"},
    {0xD, "REPEAT INDICATO"},
}};
constexpr std::uint8_t kMoreDataIdentifier = 0xA0;
constexpr std::string_view kMoreDataName = "MORE DATA";
constexpr std::string_view kReservedSingleOctetName = "RESERVED";

// Keyed by the full identifier, unlike the group table above. LayOutNames reads this list directly
// and keeps the lower four bits, so IndexByCode does not check it for repeated codes.
constexpr std::array<ValueName, 2> kCongestionLevels{{
    {0xB0, "RECEIVER READY"},
    {0xBF, "RECEIVER NOT READY"},
}};

// Several names are cut short on purpose: they are the names the adapter's users know.
constexpr std::array<ValueName, 32> kElementNames{{
    {kIeSegmentedMessage, "SEGMENTED MESSA"},
    {kIeBearerCapability, "BEARER CAPABIL"},
    {kIeCause, "CAUSE"},
    {kIeCallIdentity, "CALL IDENTITY"},
    {kIeCallState, "CALL STATE"},
    {kIeChannelIdentification, "CHANNEL ID"},
    {kIeProgressIndicator, "PROGRESS INDICA"},
    {kIeNetworkSpecificFacilities, "NETWORK SPECIFIC"},
    {kIeNotificationIndicator, "NOTIFICATION IN"},
    {kIeDisplay, "DISPLAY"},
    {kIeDateTime, "DATE/TIME"},
    {kIeKeypadFacility, "KEYPAD FACILITY"},
    {kIeSignal, "SIGNAL"},
    {kIeInformationRate, "INFORMATION RAT"},
    {kIeEndToEndTransitDelay, "END-END DELAY"},
    {kIeTransitDelaySelection, "DELAY SEL/IND"},
    {kIePacketBinaryParameters, "BINARY PARAMETE"},
    {kIePacketWindowSize, "WINDOW SIZE"},
    {kIePacketSize, "PACKET SIZE"},
    {kIeClosedUserGroup, "CLOSED USER GRO"},
    {kIeReverseChargeIndication, "REVERSE CHARGE"},
    {kIeCallingPartyNumber, "CALLING NUMBER"},
    {kIeCallingPartySubaddress, "CALLING SUBADDR"},
    {kIeCalledPartyNumber, "CALLED NUMBER"},
    {kIeCalledPartySubaddress, "CALLED SUBADDR"},
    {kIeRedirectingNumber, "REDIRECTING NUM"},
    {kIeTransitNetworkSelection, "TRANSIT NET SEL"},
    {kIeRestartIndicator, "RESTART INDICAT"},
    {kIeLowLayerCompatibility, "LOW LAYER COMP"},
    {kIeHighLayerCompatibility, "HIGH LAYER COMP"},
    {kIeUserUser, "USER-USER"},
    {kIeEscapeForExtension, "ESCAPE EXTENTIO"},
}};

// The codes are named constants because BearerCapabilityTakesRate tests the same values; a new
// capability may need an entry in both places.
constexpr std::array<ValueName, 6> kBearerCapabilities{{
    {kCapabilitySpeech, "SPEECH"},
    {kCapabilityUnrestrictedDigital, "UNRESTRICTED DIGITAL"},
    {kCapabilityRestrictedDigital, "RESTRICTED DIGITAL"},
    {kCapabilityAudio3k1, "3.1KHZ AUDIO"},
    {kCapabilityUnrestrictedWithTones, "UNRESTR DIGITAL W/TONES"},
    {kCapabilityVideo, "VIDEO"},
}};

// Each text begins with its own blank, so it can be appended to a capability name without adding a
// separator.
constexpr std::array<ValueName, 7> kBearerRates{{
    {0x10, " 64K"},
    {0x11, " 2x64K"},
    {0x13, " 384K"},
    {0x15, " 1536K"},
    {0x17, " 1920K"},
    {0x18, " MULTIRATE"},
    {0x40, " PACKET"},
}};

// Some texts keep their historic spelling ("MANDITORY", "T_").
constexpr std::array<ValueName, 51> kCauses{{
    {1, "UNALLOCATED NUMBER"},
    {2, "NO ROUTE TO NETWORK"},
    {3, "NO ROUTE TO DESTINATION"},
    {6, "CHANNEL UNACCEPTABLE"},
    {7, "CALL AWARDED"},
    {16, "NORMAL CALL CLEARING"},
    {17, "USER BUSY"},
    {18, "NO USER RESPONDING"},
    {19, "NO ANSWER FROM USER"},
    {21, "CALL REJECTED"},
    {22, "NUMBER CHANGED"},
    {26, "NON-SELECT USER CLR"},
    {27, "DESTINATION OUT OF ORDER"},
    {28, "INVALID NUMBER FORMAT"},
    {29, "FACILITY REJECTED"},
    {30, "RESPONSE TO STATUS ENQUIRY"},
    {31, "NORMAL UNSPECIFIED"},
    {34, "NO CIRCUIT/CHANNEL AVAILABLE"},
    {38, "NETWORK OUT OF ORDER"},
    {41, "TEMPORARY FAILURE"},
    {42, "SWITCH CONGESTION"},
    {43, "ACCESS INFO DISCARD"},
    {44, "REQ CIRCUIT/CHANNEL UNAVAIL"},
    {47, "RESOURCES UNAVAIL"},
    {49, "QUALITY OF SERVICE UNAVAIL"},
    {50, "REQ FACILITY NOT SUBSCRIBED"},
    {54, "INCOMING CALL BARRED"},
    {57, "BEARER CAP NOT AUTHORIZED"},
    {58, "BEARER CAP UNAVAILABLE"},
    {63, "SERVICE/OPTION UNAVAILABLE"},
    {65, "BEARER CAP UNIMPLEMENTED"},
    {66, "CHANNEL TYPE UNIMPLEMENTED"},
    {69, "REQ FACILITY UNIMPLEMENTED"},
    {70, "ONLY RESTRICT AVAILABLE"},
    {79, "SERVICE/OPTION UNIMPLEMENTED"},
    {81, "INVALID CALL REF VALUE"},
    {83, "SUSPEND CALL, NO ID"},
    {84, "CALL ID IN USE"},
    {85, "NO CALL SUSPENDED"},
    {88, "INCOMPATIBLE DESTINATION"},
    {91, "INVALID TRANSIT NET"},
    {95, "INVALID MESSAGE"},
    {96, "MANDITORY IE MISSING"},
    {97, "MESSAGE TYPE UNIMPLEMENTED"},
    {98, "MESS INCOMP/T_ UNIMPLEMENTED"},
    {99, "INFO ELEMENT UNIMPLEMENTED"},
    {100, "INVALID IE CONTENT"},
    {101, "MESSAGE INCOMPATIBLE"},
    {102, "RECOVERY ON TIMER EXPIRY"},
    {111, "PROTOCOL ERROR"},
    {127, "INTERNETWORKING"},
}};

constexpr std::array<ValueName, 17> kCallStates{{
    {0, "NULL"},
    {1, "CALL INITIATED"},
    {2, "OVERLAP SENDING"},
    {3, "OUTGOING CALL PROCEEDING"},
    {4, "CALL DELIVERED"},
    {6, "CALL PRESENT"},
    {7, "CALL RECEIVED"},
    {8, "CONNECT REQUEST"},
    {9, "INCOMING CALL PROCEEDING"},
    {10, "ACTIVE"},
    {11, "DISCONNECT REQUEST"},
    {12, "DISCONNECT INDICATION"},
    {15, "SUSPEND REQUEST"},
    {17, "RESUME REQUEST"},
    {19, "RELEASE REQUEST"},
    {22, "CALL ABORT"},
    {25, "OVERLAP RECEIVING"},
}};

// The leading comma and blank belong to the text, so it can be appended directly to what comes
// before it.
constexpr std::array<ValueName, 4> kBasicInterfaceChannels{{
    {0, ", NO B CHANNEL"},
    {1, ", B1"},
    {2, ", B2"},
    {3, ", ANY"},
}};

// Carries its separator in front and a hyphen behind, ready for more text to follow directly.
constexpr std::array<ValueName, 4> kChannelTypes{{
    {3, ", B-"},
    {6, ", H0-"},
    {8, ", H11-"},
    {9, ", H12-"},
}};

constexpr std::array<ValueName, 6> kProgressDescriptions{{
    {1, "NOT END-TO-END ISDN"},
    {2, "DESTINATION NON-ISDN"},
    {3, "ORIGINATION NON-ISDN"},
    {4, "CALL RETURNED TO ISDN"},
    {5, "INTERNETWORKING SERVICE CHARGE"},
    {8, "INFO/PATTERN NOW AVAILABLE"},
}};

// Code 0 is a real entry here, as in several other tables, so test the returned name for emptiness
// and not the code for zero.
constexpr std::array<ValueName, 3> kNotifications{{
    {0, "USER SUSPENDED"},
    {1, "USER RESUMED"},
    {2, "BEARER SERVICE CHANGE"},
}};

constexpr std::array<ValueName, 20> kSignals{{
    {0x00, "DIAL TONE ON"},
    {0x01, "RING BACK TONE ON"},
    {0x02, "INTERCEPT TONE ON"},
    {0x03, "NETWORK CONGESTION TONE ON"},
    {0x04, "BUSY TONE ON"},
    {0x05, "CONFIRM TONE ON"},
    {0x06, "ANSWER TONE ON"},
    {0x07, "CALL WAITING TONE"},
    {0x08, "OFF HOOK WARNING TONE"},
    {0x09, "PREEMPTION TONE ON"},
    {0x3F, "TONES OFF"},
    {0x40, "ALERTING ON PATTERN 0"},
    {0x41, "ALERTING ON PATTERN 1"},
    {0x42, "ALERTING ON PATTERN 2"},
    {0x43, "ALERTING ON PATTERN 3"},
    {0x44, "ALERTING ON PATTERN 4"},
    {0x45, "ALERTING ON PATTERN 5"},
    {0x46, "ALERTING ON PATTERN 6"},
    {0x47, "ALERTING ON PATTERN 7"},
    {0x4F, "ALERTING OFF"},
}};

// The text for code 0 is a shared constant; it must not be empty, or IndexByCode stops the build.
constexpr std::array<ValueName, 7> kRedirectingReasons{{
    {0, kRedirectUnknown},
    {1, "BUSY"},
    {2, "NO REPLY"},
    {4, "DEFLECTION"},
    {9, "OUT OF ORDER"},
    {10, "CALL FORWARDED"},
    {15, "REDIRECTED"},
}};

// Declaring an index here is what runs the checks of IndexByCode, so a new table is verified only
// once it has one. Each index holds 256 views however short its table is, trading memory for a
// lookup without a search.
constexpr NameIndex kSupervisoryFrameIndex = IndexByCode(kSupervisoryFrames);
constexpr NameIndex kUnnumberedFrameIndex = IndexByCode(kUnnumberedFrames);
constexpr NameIndex kTeiMessageIndex = IndexByCode(kTeiMessages);
constexpr NameIndex kMessageTypeIndex = IndexByCode(kMessageTypes);
constexpr NameIndex kSingleOctetElementIndex = IndexByCode(kSingleOctetElements);
constexpr NameIndex kElementNameIndex = IndexByCode(kElementNames);
constexpr NameIndex kBearerCapabilityIndex = IndexByCode(kBearerCapabilities);
constexpr NameIndex kBearerRateIndex = IndexByCode(kBearerRates);
constexpr NameIndex kCauseIndex = IndexByCode(kCauses);
constexpr NameIndex kCallStateIndex = IndexByCode(kCallStates);
constexpr NameIndex kBasicInterfaceChannelIndex = IndexByCode(kBasicInterfaceChannels);
constexpr NameIndex kChannelTypeIndex = IndexByCode(kChannelTypes);
constexpr NameIndex kProgressDescriptionIndex = IndexByCode(kProgressDescriptions);
constexpr NameIndex kNotificationIndex = IndexByCode(kNotifications);
constexpr NameIndex kSignalIndex = IndexByCode(kSignals);
constexpr NameIndex kRedirectingReasonIndex = IndexByCode(kRedirectingReasons);

// ---- Names laid out once, in static storage

constexpr unsigned kSingleOctetGroupShift = 4;
constexpr unsigned kCongestionValueMask = 0x0F;

// Room for the widest laid-out name ("NETWORK SPECIFIC", 16 characters) and its terminator.
constexpr std::size_t kLaidOutCapacity = 24;

// Owns its characters, so it can be copied freely. View points into this object and must not
// outlive it.
struct LaidOutText {
    std::array<char, kLaidOutCapacity> chars{};
    std::size_t size = 0;

    std::string_view View() const { return std::string_view(chars.data(), size); }
};

// The text, terminated, cut to the capacity as snprintf would cut it.
LaidOutText KeepLaidOut(std::string_view laidOut)
{
    // At most 23 characters are copied. The copy writes no terminator itself; the zeroed array
    // supplies it.
    LaidOutText text;
    text.size = laidOut.copy(text.chars.data(), text.chars.size() - 1);
    return text;
}

// The format pads to 15 characters but does not cut: CAUSE gains ten blanks, while the 16
// characters of NETWORK SPECIFIC stay whole.
LaidOutText LayOutName(std::string_view name)
{
    return KeepLaidOut(platform::LayOutText(kElementNameFormat, {name}));
}

LaidOutText LayOutUndefined(unsigned value)
{
    return KeepLaidOut(platform::LayOutText(kUndefinedValueFormat, {value}));
}

// The array sizes cover every value of an octet and of a four-bit field, which lets the accessors
// index them without a range check. The more-data name is kept apart because its group slot
// already holds another name.
struct LaidOutNames {
    std::array<LaidOutText, 256> elements;
    std::array<LaidOutText, 16> singleOctetGroups;
    LaidOutText moreData;
    std::array<LaidOutText, 16> congestionLevels;
};

LaidOutNames LayOutNames()
{
    LaidOutNames names;
    for (unsigned identifier = 0; identifier < names.elements.size(); ++identifier) {
        const std::string_view name = kElementNameIndex[identifier];
        // An unlisted identifier is formatted twice: first as a number in the undefined text, then
        // padded like any other name. The inner temporary lives until the end of the statement, so
        // its view is still valid when LayOutName copies it.
        names.elements[identifier] =
            name.empty() ? LayOutName(LayOutUndefined(identifier).View()) : LayOutName(name);
    }
    // Groups 0x9, 0xA, 0xB and 0xD get their table names and the other twelve the reserved name,
    // so no slot stays empty.
    for (unsigned group = 0; group < names.singleOctetGroups.size(); ++group) {
        const std::string_view name = kSingleOctetElementIndex[group];
        names.singleOctetGroups[group] = LayOutName(name.empty() ? kReservedSingleOctetName : name);
    }
    names.moreData = LayOutName(kMoreDataName);
    // All sixteen levels get the undefined text first, then the listed ones are written over it;
    // in the reverse order the real names would be lost.
    for (unsigned level = 0; level < names.congestionLevels.size(); ++level)
        names.congestionLevels[level] = LayOutUndefined(level);
    for (const ValueName& level : kCongestionLevels) {
        // 0xB0 lands in slot 0 and 0xBF in slot 15. View goes by size, so characters of the
        // earlier text beyond the new size are not shown.
        LaidOutText& text = names.congestionLevels[level.code & kCongestionValueMask];
        text.size = level.name.copy(text.chars.data(), text.chars.size() - 1);
    }
    return names;
}

const LaidOutNames& Names()
{
    // Built on first use; the language makes that thread-safe.
    static const LaidOutNames names = LayOutNames();
    // Nothing changes the block after it is built, so threads can read it without a lock, and
    // views into it stay valid until static objects are destroyed at exit.
    return names;
}

}  // namespace

// Function 3 is not listed, so FrameTypeName returns an empty name for it.
std::string_view SupervisoryFrameName(unsigned function)
{
    return Find(kSupervisoryFrameIndex, function);
}

// Expects the key FrameTypeName makes, not the control octet. DISC with P/F set is 0x53: shifted
// right by 2 it is 0x14, and the mask 0x3B leaves 0x10, the same key as for 0x43.
std::string_view UnnumberedFrameName(unsigned key)
{
    return Find(kUnnumberedFrameIndex, key);
}

std::string_view TeiMessageName(unsigned type)
{
    return Find(kTeiMessageIndex, type);
}

// An empty result means the table has no name for the type, and the caller must supply any other
// text.
std::string_view MessageTypeName(unsigned type)
{
    return Find(kMessageTypeIndex, type);
}

int SupervisoryFunctionByName(std::string_view name)
{
    return FindByName(kSupervisoryFrames, name);
}

// Returns the key, not a control octet: DISC gives 0x10, which becomes 0x43 once shifted left by 2
// with the two low bits set. The name must be spelled as in the table, so SABE is found and SABME
// gives -1.
int UnnumberedKeyByName(std::string_view name)
{
    return FindByName(kUnnumberedFrames, name);
}

int TeiMessageTypeByName(std::string_view name)
{
    return FindByName(kTeiMessages, name);
}

// Whole names are compared, so RELEASE gives 0x4D and is not confused with RELEASE COMPLETE, 0x5A.
int MessageTypeByName(std::string_view name)
{
    return FindByName(kMessageTypes, name);
}

// Never empty: an identifier without a table name gets the padded undefined text with its number.
std::string_view ElementName(std::uint8_t identifier)
{
    return Names().elements[identifier].View();
}

std::string_view SingleOctetElementName(std::uint8_t identifier)
{
    // Must come before the group lookup: 0xA0 shifted right by 4 is 0xA, which would give the name
    // of the sending-complete group.
    if (identifier == kMoreDataIdentifier)
        return Names().moreData.View();
    return Names().singleOctetGroups[identifier >> kSingleOctetGroupShift].View();
}

// The upper four bits are ignored, so any identifier gets a text; the caller has to know that it
// is a congestion level. 0xB3 gives the undefined text for 3.
std::string_view CongestionLevelDetail(std::uint8_t identifier)
{
    return Names().congestionLevels[identifier & kCongestionValueMask].View();
}

std::string_view BearerCapabilityName(unsigned capability)
{
    return Find(kBearerCapabilityIndex, capability);
}

// False for speech and 3.1 kHz audio, and for any capability the table does not list.
bool BearerCapabilityTakesRate(unsigned capability)
{
    return capability == kCapabilityUnrestrictedDigital || capability == kCapabilityRestrictedDigital ||
           capability == kCapabilityUnrestrictedWithTones || capability == kCapabilityVideo;
}

std::string_view BearerRateSuffix(unsigned rate)
{
    return Find(kBearerRateIndex, rate);
}

std::string_view CauseText(unsigned value)
{
    // Unlike the other lookups here, an unlisted cause such as 4 gives a fixed text, so a caller
    // cannot detect it by an empty result.
    const std::string_view text = Find(kCauseIndex, value);
    return text.empty() ? kUndefinedText : text;
}

// The numbering has gaps: states such as 5 or 13 give an empty name.
std::string_view CallStateName(unsigned state)
{
    return Find(kCallStateIndex, state);
}

// Values 0 to 3 are all listed, so a two-bit selection always finds a text.
std::string_view BasicInterfaceChannelName(unsigned selection)
{
    return Find(kBasicInterfaceChannelIndex, selection);
}

std::string_view ChannelTypeName(unsigned type)
{
    return Find(kChannelTypeIndex, type);
}

std::string_view ProgressDescriptionName(unsigned description)
{
    return Find(kProgressDescriptionIndex, description);
}

std::string_view NotificationName(unsigned description)
{
    return Find(kNotificationIndex, description);
}

std::string_view SignalName(unsigned signal)
{
    return Find(kSignalIndex, signal);
}

// An unlisted reason such as 3 gives an empty view, not the unknown text, which belongs to code 0
// alone.
std::string_view RedirectingReasonName(unsigned reason)
{
    return Find(kRedirectingReasonIndex, reason);
}

}  // namespace tovik::trace
