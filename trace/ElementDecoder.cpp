// One rendering per information element, dispatched by identifier. Only the fields that the
// adapter's users look at are shown; everything else in an element is skipped. A rendering returns
// false when it needs an octet past the end of the frame; its mnemonic is then left empty.

#include "trace/ElementDecoder.h"

#include "trace/ProtocolTables.h"

#include "platform/LineLayout.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace tovik::trace {
namespace {

// Positions of the octets inside an element, counted from its identifier (octet 1).
constexpr std::size_t kIdentifierOctet = 0;
constexpr std::size_t kLengthOctet = 1;
constexpr std::size_t kOctet3 = 2;
constexpr std::size_t kOctet4 = 3;
constexpr std::size_t kOctet5 = 4;

constexpr unsigned kExtensionBit = 0x80;
constexpr unsigned kValueMask = 0x7F;          // an octet without its extension bit
constexpr std::size_t kMaxMnemonicSize = 45;   // the longest text and channel list shown

// Bearer capability, octet 3.
constexpr unsigned kCodingStandardShift = 5;
constexpr unsigned kCodingStandardMask = 0x03;
constexpr unsigned kCodingStandardCcitt = 0;
constexpr unsigned kTransferCapabilityMask = 0x1F;

// Call state, octet 3.
constexpr unsigned kCallStateMask = 0x3F;

// Channel identification, octet 3 and octet 3.2.
constexpr unsigned kInterfaceIdPresentBit = 0x40;
constexpr unsigned kOtherInterfaceBit = 0x20;
constexpr unsigned kExclusiveBit = 0x08;
constexpr unsigned kDChannelBit = 0x04;
constexpr unsigned kChannelSelectionMask = 0x03;
constexpr unsigned kSlotMapBit = 0x10;
constexpr unsigned kChannelTypeMask = 0x0F;
constexpr std::size_t kMaxSizeBeforeChannelNumber = 40;
constexpr std::size_t kMaxSizeBeforeLastChannelNumber = 43;

// Date/time: year, month, day, hour, minute, second.
constexpr std::size_t kDateTimeOctets = 6;

// Redirecting number: octet 3b holds the reason.
constexpr unsigned kRedirectingReasonMask = 0x0F;

struct ElementOctets {
    OctetReader octets;   // from the identifier to the end of the frame
    unsigned length;      // the length octet
};

using ElementRule = bool (*)(const ElementOctets& element, std::string& out);

void AppendNameOrUndefined(std::string& out, std::string_view name, unsigned value)
{
    if (name.empty())
        platform::AppendLayout(out, kUndefinedValueFormat, {value});
    else
        out.append(name);
}

// "%.*s" over the element's octets from position to its end (by its length octet): the count is
// clamped to 0..45, and a 0 octet or the end of the frame ends the text early. The octets are
// copied as they are.
void AppendTextFrom(std::string& out, const ElementOctets& element, std::size_t position)
{
    const int count = static_cast<int>(element.length) - static_cast<int>(position - kOctet3);
    const auto clamped = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(kMaxMnemonicSize)));
    const std::span<const std::uint8_t> octets = element.octets.Octets(position, clamped);
    const auto end = std::find(octets.begin(), octets.end(), std::uint8_t{0});
    out.append(octets.begin(), end);
}

template <std::size_t Position>
bool RenderText(const ElementOctets& element, std::string& out)
{
    AppendTextFrom(out, element, Position);
    return true;
}

// The number follows octet 3, or octet 3a when octet 3 has no extension bit.
bool RenderCallingNumber(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet3 = element.octets.At(kOctet3);
    if (!octet3)
        return false;
    AppendTextFrom(out, element, (*octet3 & kExtensionBit) != 0 ? kOctet4 : kOctet5);
    return true;
}

bool RenderBearerCapability(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet3 = element.octets.At(kOctet3);
    if (!octet3)
        return false;
    const unsigned codingStandard = (*octet3 >> kCodingStandardShift) & kCodingStandardMask;
    if (codingStandard != kCodingStandardCcitt) {
        platform::AppendLayout(out, kUnknownCodingStandardFormat, {static_cast<int>(codingStandard)});
        return true;
    }
    const unsigned capability = *octet3 & kTransferCapabilityMask;
    AppendNameOrUndefined(out, BearerCapabilityName(capability), capability);
    if (!BearerCapabilityTakesRate(capability))
        return true;
    const std::optional<std::uint8_t> octet4 = element.octets.At(kOctet4);
    if (!octet4)
        return false;
    out.append(BearerRateSuffix(*octet4 & kValueMask));
    return true;
}

// The cause value follows octet 3, or octet 3a when octet 3 has no extension bit.
bool RenderCause(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet3 = element.octets.At(kOctet3);
    if (!octet3)
        return false;
    const std::optional<std::uint8_t> causeOctet = element.octets.At((*octet3 & kExtensionBit) != 0 ? kOctet4 : kOctet5);
    if (!causeOctet)
        return false;
    const unsigned cause = *causeOctet & kValueMask;
    // The cause text views a string literal, so it is terminated.
    platform::AppendLayout(out, kCauseFormat, {static_cast<int>(cause), CauseText(cause)});
    return true;
}

bool RenderCallState(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet3 = element.octets.At(kOctet3);
    if (!octet3)
        return false;
    const unsigned state = *octet3 & kCallStateMask;
    AppendNameOrUndefined(out, CallStateName(state), state);
    return true;
}

// Channel numbers: each one with a clear extension bit followed by more, then the last one, as far
// as the text has room; "..." when it has not.
bool AppendChannelNumbers(const ElementOctets& element, std::size_t position, std::size_t textBegin, std::string& out)
{
    auto textSize = [&] { return out.size() - textBegin; };
    while (textSize() <= kMaxSizeBeforeChannelNumber) {
        const std::optional<std::uint8_t> octet = element.octets.At(position);
        if (!octet)
            return false;
        if ((*octet & kExtensionBit) != 0)
            break;
        platform::AppendLayout(out, kChannelNumberFormat, {static_cast<int>(*octet)});
        ++position;
    }
    if (textSize() <= kMaxSizeBeforeLastChannelNumber) {
        const std::optional<std::uint8_t> octet = element.octets.At(position);
        if (!octet)
            return false;
        if ((*octet & kExtensionBit) != 0) {
            platform::AppendLayout(out, kChannelLastNumberFormat, {static_cast<int>(*octet & kValueMask)});
            return true;
        }
    }
    out.append(kChannelMoreNumbers);
    return true;
}

// Interfaces other than the basic one: octet 3.2 after the interface identifier, if there is one.
bool AppendOtherInterfaceChannel(const ElementOctets& element, std::uint8_t octet3, std::size_t textBegin,
                                 std::string& out)
{
    std::size_t position = kOctet4;
    if ((octet3 & kInterfaceIdPresentBit) != 0) {
        for (;;) {
            const std::optional<std::uint8_t> identifierOctet = element.octets.At(position++);
            if (!identifierOctet)
                return false;
            if ((*identifierOctet & kExtensionBit) != 0)
                break;
        }
    }
    const std::optional<std::uint8_t> octet3_2 = element.octets.At(position++);
    if (!octet3_2)
        return false;
    if (((*octet3_2 >> kCodingStandardShift) & kCodingStandardMask) != kCodingStandardCcitt) {
        out.append(kChannelNotCcitt);
        return true;
    }
    const std::string_view channelType = ChannelTypeName(*octet3_2 & kChannelTypeMask);
    if (channelType.empty())
        return true;
    out.append(channelType);
    if ((*octet3_2 & kSlotMapBit) != 0)
        return true;
    return AppendChannelNumbers(element, position, textBegin, out);
}

bool RenderChannelIdentification(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet3 = element.octets.At(kOctet3);
    if (!octet3)
        return false;
    const std::size_t textBegin = out.size();
    out.append((*octet3 & kExclusiveBit) != 0 ? kChannelExclusive : kChannelPreferred);
    if ((*octet3 & kDChannelBit) != 0)
        out.append(kChannelDChannel);
    else if ((*octet3 & kOtherInterfaceBit) == 0)
        out.append(BasicInterfaceChannelName(*octet3 & kChannelSelectionMask));
    else if (!AppendOtherInterfaceChannel(element, *octet3, textBegin, out))
        return false;
    out.resize(std::min(out.size(), textBegin + kMaxMnemonicSize));
    return true;
}

// The progress description is octet 4; the location in octet 3 is not shown.
bool RenderProgress(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet4 = element.octets.At(kOctet4);
    if (!octet4)
        return false;
    const unsigned description = *octet4 & kValueMask;
    AppendNameOrUndefined(out, ProgressDescriptionName(description), description);
    return true;
}

bool RenderNotification(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet3 = element.octets.At(kOctet3);
    if (!octet3)
        return false;
    const unsigned description = *octet3 & kValueMask;
    AppendNameOrUndefined(out, NotificationName(description), description);
    return true;
}

// All six octets are shown, whatever the length octet says.
bool RenderDateTime(const ElementOctets& element, std::string& out)
{
    const std::span<const std::uint8_t> fields = element.octets.Octets(kOctet3, kDateTimeOctets);
    if (fields.size() < kDateTimeOctets)
        return false;
    platform::AppendLayout(out, kDateTimeFormat, {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
    return true;
}

bool RenderSignal(const ElementOctets& element, std::string& out)
{
    const std::optional<std::uint8_t> octet3 = element.octets.At(kOctet3);
    if (!octet3)
        return false;
    AppendNameOrUndefined(out, SignalName(*octet3), *octet3);
    return true;
}

// The reason for redirection is in octet 3b; with octet 3 or 3a ending the group there is none.
bool RenderRedirecting(const ElementOctets& element, std::string& out)
{
    for (const std::size_t position : {kOctet3, kOctet4}) {
        const std::optional<std::uint8_t> octet = element.octets.At(position);
        if (!octet)
            return false;
        if ((*octet & kExtensionBit) != 0) {
            out.append(kRedirectUnknown);
            return true;
        }
    }
    const std::optional<std::uint8_t> octet3b = element.octets.At(kOctet5);
    if (!octet3b)
        return false;
    const unsigned reason = *octet3b & kRedirectingReasonMask;
    AppendNameOrUndefined(out, RedirectingReasonName(reason), reason);
    return true;
}

struct RuleEntry {
    std::uint8_t identifier;
    ElementRule rule;
};

// Elements without an entry have an empty mnemonic.
constexpr std::array<RuleEntry, 15> kElementRules{{
    {kIeBearerCapability, RenderBearerCapability},
    {kIeCause, RenderCause},
    {kIeCallState, RenderCallState},
    {kIeChannelIdentification, RenderChannelIdentification},
    {kIeProgressIndicator, RenderProgress},
    {kIeNotificationIndicator, RenderNotification},
    {kIeDisplay, RenderText<kOctet3>},
    {kIeDateTime, RenderDateTime},
    {kIeKeypadFacility, RenderText<kOctet3>},
    {kIeSignal, RenderSignal},
    {kIeCallingPartyNumber, RenderCallingNumber},
    {kIeCallingPartySubaddress, RenderText<kOctet4>},
    {kIeCalledPartyNumber, RenderText<kOctet4>},
    {kIeCalledPartySubaddress, RenderText<kOctet4>},
    {kIeRedirectingNumber, RenderRedirecting},
}};

// An identifier listed twice does not compile.
consteval std::array<ElementRule, 256> IndexRules()
{
    std::array<ElementRule, 256> index{};
    std::array<bool, 256> listed{};
    for (const RuleEntry& entry : kElementRules) {
        if (listed[entry.identifier])
            throw "element rule listed twice";
        listed[entry.identifier] = true;
        index[entry.identifier] = entry.rule;
    }
    return index;
}

constexpr std::array<ElementRule, 256> kRuleIndex = IndexRules();

}  // namespace

std::string_view DecodeElement(const OctetReader& element, std::string& mnemonic)
{
    const std::optional<std::uint8_t> identifier = element.At(kIdentifierOctet);
    if (!identifier)
        return {};
    // Without its length octet an element has no octet for any rendering to read.
    const std::optional<std::uint8_t> length = element.At(kLengthOctet);
    const ElementRule rule = kRuleIndex[*identifier];
    if (rule != nullptr && length) {
        const std::size_t begin = mnemonic.size();
        if (!rule(ElementOctets{element, *length}, mnemonic))
            mnemonic.resize(begin);
    }
    return ElementName(*identifier);
}

}  // namespace tovik::trace
