#include "trace/Q931Decoder.h"

#include "protocol/Q931Header.h"
#include "trace/DecodeText.h"
#include "trace/ElementDecoder.h"
#include "trace/ProtocolTables.h"

#include <algorithm>
#include <optional>

namespace tovik::trace {
namespace {

// The header's octets and bits are named in protocol/Q931Header.h. The message type follows the
// call reference; the elements follow the message type.
using namespace protocol::q931;

constexpr long kCallRefOctetFactor = 256;
// Message type 0 escapes to a national message type in the next octet.
constexpr unsigned kNationalEscapeType = 0x00;
// The element walk skips that next octet only after a type octet of exactly this value.
constexpr std::uint8_t kNationalEscapeOctet = 0x00;

// Information elements.
constexpr unsigned kSingleOctetGroupMask = 0xF0;
constexpr unsigned kShiftGroup = 0x90;
constexpr unsigned kCongestionLevelGroup = 0xB0;
constexpr unsigned kNonLockingShiftBit = 0x08;
constexpr unsigned kCodesetMask = 0x07;
constexpr unsigned kCodesetQ931 = 0;

struct CallReference {
    bool flag = false;
    long value = 0;   // modulo kCallRefModulus
};

// The call reference of length octets from kCallRefOctet on; none when one of them is missing.
std::optional<CallReference> ReadCallReference(const OctetReader& layer3, unsigned length)
{
    CallReference reference;
    if (length == 0)
        return reference;
    const std::optional<std::uint8_t> first = layer3.At(kCallRefOctet);
    if (!first)
        return std::nullopt;
    reference.flag = (*first & kCallRefFlagBit) != 0;
    reference.value = *first & kCallRefValueMask;
    // Reduced as it grows: up to 15 octets would fit no integer, and only the remainder is shown.
    for (std::size_t i = 1; i < length; ++i) {
        const std::optional<std::uint8_t> octet = layer3.At(kCallRefOctet + i);
        if (!octet)
            return std::nullopt;
        reference.value = (reference.value * kCallRefOctetFactor + *octet) % kCallRefModulus;
    }
    return reference;
}

void KeepCallReference(const CallReference& reference, FrameDecode& out)
{
    out.callRefFlag = reference.flag;
    out.callRefValue = reference.value;
    // kCallRefFormat, by hand: the value is below kCallRefModulus, so five digits.
    constexpr std::size_t kCallRefDigits = 5;
    char* text = AppendRoom(out, 1 + kCallRefDigits, out.callRef);
    text[0] = reference.flag ? kCallRefFlagSetLetter : kCallRefFlagClearLetter;
    PutDigits<kCallRefDigits>(text + 1, static_cast<unsigned long>(reference.value));
}

void DecodeMessageType(const OctetReader& layer3, unsigned callRefLength, FrameDecode& out)
{
    const std::size_t typeOctetIndex = kCallRefOctet + callRefLength;
    const std::optional<std::uint8_t> typeOctet = layer3.At(typeOctetIndex);
    if (!typeOctet)
        return;
    const unsigned type = *typeOctet & kMessageTypeMask;
    const std::size_t begin = out.text.size();
    if (type == kNationalEscapeType) {
        const std::optional<std::uint8_t> national = layer3.At(typeOctetIndex + 1);
        if (!national)
            return;
        platform::AppendLayout(out.text, kNationalMessageFormat, {static_cast<unsigned>(*national)});
    } else if (const std::string_view name = MessageTypeName(type); !name.empty()) {
        out.text.append(name);
        out.namedMessageType = static_cast<int>(type);
    } else {
        platform::AppendLayout(out.text, kReservedMessageFormat, {type});
    }
    out.message = TextSince(out, begin);
    out.messageName = out.message;
}

// Locked and active codeset of one message.
struct Codesets {
    unsigned locked = kCodesetQ931;
    unsigned active = kCodesetQ931;
};

// A locking shift can only raise the locked codeset; a non-locking one lasts one element.
void ApplyShift(std::uint8_t identifier, Codesets& codesets)
{
    const unsigned codeset = identifier & kCodesetMask;
    if ((identifier & kNonLockingShiftBit) != 0) {
        codesets.active = codeset;
    } else {
        codesets.locked = std::max(codesets.locked, codeset);
        codesets.active = codesets.locked;
    }
}

// An element outside codeset 0 is listed by the codeset it was read in, and ends a non-locking shift.
void KeepUnknownCodeset(ElementDecode& element, Codesets& codesets, FrameDecode& out)
{
    element.mnemonic = AppendLaidOutText(out, kUnknownCodesetFormat, {static_cast<int>(codesets.active)});
    codesets.active = codesets.locked;
}

void DecodeSingleOctetElement(ElementDecode& element, Codesets& codesets, FrameDecode& out)
{
    element.singleOctet = true;
    element.length = 1;
    if (codesets.active != kCodesetQ931) {
        KeepUnknownCodeset(element, codesets, out);
        return;
    }
    element.name = SingleOctetElementName(element.identifier);
    const unsigned group = element.identifier & kSingleOctetGroupMask;
    if (group == kCongestionLevelGroup)
        element.detail = CongestionLevelDetail(element.identifier);
    else if (group == kShiftGroup)
        ApplyShift(element.identifier, codesets);
}

// Returns the position of the next element. An element cut off by the end of the frame leaves it
// past the end, which ends the walk.
std::size_t DecodeElementAt(const OctetReader& frame, std::size_t position, Codesets& codesets, FrameDecode& out)
{
    ElementDecode& element = out.elements.emplace_back();
    element.offset = static_cast<std::uint32_t>(position);
    element.identifier = *frame.At(position);
    element.codeset = static_cast<std::uint8_t>(codesets.active);
    if ((element.identifier & kSingleOctetBit) != 0) {
        DecodeSingleOctetElement(element, codesets, out);
        return position + 1;
    }
    const std::optional<std::uint8_t> length = frame.At(position + 1);
    element.length = length ? *length : -1;
    if (codesets.active != kCodesetQ931) {
        KeepUnknownCodeset(element, codesets, out);
    } else {
        const std::size_t begin = out.text.size();
        element.name = DecodeElement(frame.From(position), out.text);
        element.mnemonic = TextSince(out, begin);
    }
    return position + kElementHeaderSize + length.value_or(0);
}

}  // namespace

void DecodeMessageHeader(const OctetReader& layer3, FrameDecode& out)
{
    const std::optional<std::uint8_t> protocol = layer3.At(kProtocolOctet);
    if (!protocol)
        return;
    out.protocol = *protocol;
    if (*protocol != kProtocolQ931) {
        out.message = AppendLaidOutText(out, kUnknownProtocolFormat, {static_cast<unsigned>(*protocol)});
        return;
    }
    const std::optional<std::uint8_t> callRefLength = layer3.At(kCallRefLengthOctet);
    if (!callRefLength)
        return;
    const unsigned length = *callRefLength & kCallRefLengthMask;
    const std::optional<CallReference> reference = ReadCallReference(layer3, length);
    if (!reference)
        return;
    KeepCallReference(*reference, out);
    DecodeMessageType(layer3, length, out);
}

void DecodeInformationElements(std::span<const std::uint8_t> frame, std::uint32_t layer3Offset, unsigned options,
                               FrameDecode& out)
{
    if ((options & kOptionDecodeElements) == 0)
        return;
    const OctetReader octets(frame);
    const OctetReader layer3 = octets.From(layer3Offset);
    if (layer3.At(kProtocolOctet) != kProtocolQ931)
        return;
    const std::optional<std::uint8_t> callRefLength = layer3.At(kCallRefLengthOctet);
    if (!callRefLength)
        return;
    const unsigned length = *callRefLength & kCallRefLengthMask;
    std::size_t position = layer3Offset + length + kHeaderOctetsBesideCallRef;
    // A type octet of 0x80 names a national message too, but the octet after it is walked as an
    // element: the walk looks at the whole octet.
    if (layer3.At(kCallRefOctet + length) == kNationalEscapeOctet)
        ++position;

    Codesets codesets;
    while (position < octets.Size())
        position = DecodeElementAt(octets, position, codesets, out);
}

}  // namespace tovik::trace
