// LAPD (Q.921) frame decoding: source side, address, control field and the layer-3 decision of one
// D-channel frame; frames with layer 3 go on to the Q.931 decoders.

#include "protocol/LapdFrame.h"
#include "trace/DecodeText.h"
#include "trace/FrameDecode.h"
#include "trace/OctetReader.h"
#include "trace/ProtocolTables.h"
#include "trace/Q931Decoder.h"
#include "tracefile/TraceFormat.h"

#include <optional>
#include <utility>

namespace tovik::trace {
namespace {

// The frame's octets and bits are named in protocol/LapdFrame.h, the direction octet's bits in
// the trace log format.
using namespace protocol::lapd;
using tracefile::kDirectionReadingBit;
using tracefile::kDirectionSideBit;

constexpr int kDecodeResult = 1;

constexpr char kAddressSeparator = '-';

// The unnumbered frame's key into the frame name table: its modifier bits without P/F.
constexpr unsigned kUnnumberedKeyShift = 2;
constexpr unsigned kUnnumberedKeyMask = 0x3B;

// TEI management: SAPI 63, the group TEI 127, a UI frame, management entity 0x0F.
constexpr unsigned kSapiMask = kSapiValueMask << kSapiShift;
constexpr unsigned kManagementSapiBits = unsigned{kSapiManagement} << kSapiShift;
constexpr unsigned kTeiMask = kTeiValueMask << kTeiShift;
constexpr unsigned kGroupTeiBits = unsigned{kTeiBroadcast} << kTeiShift;

// kAddressFormat, by hand: the SAPI is below 100, the TEI below 1000.
TextRef AppendAddressText(FrameDecode& out)
{
    constexpr std::size_t kSapiDigits = 2;
    constexpr std::size_t kTeiDigits = 3;
    TextRef address;
    char* p = AppendRoom(out, kSapiDigits + 1 + kTeiDigits + 1 + 1, address);
    PutDigits<kSapiDigits>(p, static_cast<unsigned long>(out.sapi));
    p += kSapiDigits;
    *p++ = kAddressSeparator;
    PutDigits<kTeiDigits>(p, static_cast<unsigned long>(out.tei));
    p += kTeiDigits;
    *p++ = kAddressSeparator;
    *p = out.commandResponse;
    return address;
}

// kSequenceFormat, by hand: sequence numbers are below 1000.
TextRef AppendSequenceText(FrameDecode& out, int sequence)
{
    constexpr std::size_t kSequenceDigits = 3;
    TextRef text;
    PutDigits<kSequenceDigits>(AppendRoom(out, kSequenceDigits, text), static_cast<unsigned long>(sequence));
    return text;
}

char BitCharacter(unsigned bit)
{
    return bit != 0 ? '1' : '0';
}

bool IsFromNetwork(std::uint8_t direction)
{
    return ((direction & kDirectionSideBit) != 0) != ((direction & kDirectionReadingBit) != 0);
}

// The C/R bit means command when it is 1 from the network side and 0 from the terminal side.
char CommandResponseLetter(bool fromNetwork, std::uint8_t o0)
{
    const bool commandResponseBit = (o0 & kCommandResponseBit) != 0;
    return fromNetwork != commandResponseBit ? kResponseLetter : kCommandLetter;
}

void DecodeAddress(const OctetReader& frame, bool fromNetwork, FrameDecode& out)
{
    const std::optional<std::uint8_t> o0 = frame.At(kAddressOctet0);
    if (!o0)
        return;
    out.sapi = *o0 >> kSapiShift;
    out.commandResponse = CommandResponseLetter(fromNetwork, *o0);
    const std::optional<std::uint8_t> o1 = frame.At(kAddressOctet1);
    if (!o1)
        return;
    out.tei = *o1 >> kTeiShift;
    out.address = AppendAddressText(out);
}

// P/F and N(R) of I and S frames, from the second control octet.
void DecodeSecondControlOctet(const OctetReader& frame, FrameDecode& out)
{
    const std::optional<std::uint8_t> o3 = frame.At(kSecondControlOctet);
    if (!o3)
        return;
    out.pollFinal = BitCharacter(*o3 & kSequencePollFinalBit);
    out.recvSeq = *o3 >> kSequenceShift;
    out.recvSeqText = AppendSequenceText(out, out.recvSeq);
}

void DecodeControlField(const OctetReader& frame, FrameDecode& out)
{
    const std::optional<std::uint8_t> o2 = frame.At(kControlOctet);
    if (!o2)
        return;
    out.frameType = FrameTypeName(*o2);
    if ((*o2 & kInformationFormatMask) == 0) {
        out.frameClass = FrameClass::Information;
        out.sendSeq = *o2 >> kSequenceShift;
        out.sendSeqText = AppendSequenceText(out, out.sendSeq);
        DecodeSecondControlOctet(frame, out);
    } else if ((*o2 & kFrameFormatMask) == kSupervisoryFormat) {
        out.frameClass = FrameClass::Supervisory;
        DecodeSecondControlOctet(frame, out);
    } else {
        out.frameClass = FrameClass::Unnumbered;
        out.pollFinal = BitCharacter(*o2 & kUnnumberedPollFinalBit);
    }
}

bool IsUnnumberedInformation(std::uint8_t o2)
{
    return (o2 & kPollFinalIgnoredMask) == kUnnumberedInformation;
}

bool IsTeiManagementFrame(const OctetReader& frame)
{
    const std::optional<std::uint8_t> o0 = frame.At(kAddressOctet0);
    const std::optional<std::uint8_t> o1 = frame.At(kAddressOctet1);
    const std::optional<std::uint8_t> o2 = frame.At(kControlOctet);
    const std::optional<std::uint8_t> o3 = frame.At(kSecondControlOctet);
    return o0 && o1 && o2 && o3 && (*o0 & kSapiMask) == kManagementSapiBits &&
           (*o1 & kTeiMask) == kGroupTeiBits && IsUnnumberedInformation(*o2) && *o3 == kManagementEntity;
}

void DecodeTeiManagement(const OctetReader& frame, FrameDecode& out)
{
    out.teiManagement = true;
    const std::optional<std::uint8_t> high = frame.At(kTeiReferenceHighOctet);
    const std::optional<std::uint8_t> low = frame.At(kTeiReferenceLowOctet);
    const std::optional<std::uint8_t> type = frame.At(kTeiMessageTypeOctet);
    const std::optional<std::uint8_t> action = frame.At(kTeiActionOctet);
    if (high && low)
        out.teiReference = static_cast<int>(*high * kTeiReferenceHighFactor + *low);
    if (action)
        out.teiAction = *action >> kTeiActionShift;
    if (type)
        out.teiMessage = TeiMessageName(*type);
    if (out.teiMessage.empty() || out.teiReference < 0 || out.teiAction < 0)
        return;
    out.message = AppendLaidOutText(out, kTeiMessageFormat,
                                    {out.teiMessage, static_cast<unsigned>(out.teiReference), out.teiAction});
}

// Offset of the Q.931 message for I and UI frames; none for the other frames.
std::optional<std::uint32_t> Layer3Offset(const OctetReader& frame)
{
    const std::optional<std::uint8_t> o2 = frame.At(kControlOctet);
    if (!o2)
        return std::nullopt;
    if ((*o2 & kInformationFormatMask) == 0)
        return kInformationLayer3Offset;
    if (IsUnnumberedInformation(*o2))
        return kUnnumberedLayer3Offset;
    return std::nullopt;
}

}  // namespace

std::string_view FrameTypeName(std::uint8_t controlOctet)
{
    if ((controlOctet & kInformationFormatMask) == 0)
        return kInformationFrameName;
    if ((controlOctet & kFrameFormatMask) == kSupervisoryFormat)
        return SupervisoryFrameName((controlOctet >> kSupervisoryFunctionShift) & kSupervisoryFunctionMask);
    return UnnumberedFrameName((controlOctet >> kUnnumberedKeyShift) & kUnnumberedKeyMask);
}

void FrameDecode::Clear()
{
    // Copied from one made while compiling: a temporary made here would be built on the stack
    // piece by piece and read back whole, which waits for each of its stores.
    static constexpr FrameValues kEmpty{};
    static_cast<FrameValues&>(*this) = kEmpty;
    text.clear();
    elements.clear();
}

std::string_view FrameDecode::PollFinalText() const
{
    switch (pollFinal) {
    case '0': return "0";
    case '1': return "1";
    default: return {};
    }
}

int DecodeLapdFrame(std::span<const std::uint8_t> frame, std::uint8_t direction, unsigned options,
                    FrameDecode& out)
{
    out.Clear();
    const OctetReader octets(frame);
    const bool fromNetwork = IsFromNetwork(direction);
    out.source = fromNetwork ? kSourceNetwork : kSourceTerminal;
    DecodeAddress(octets, fromNetwork, out);
    DecodeControlField(octets, out);

    if (IsTeiManagementFrame(octets)) {
        DecodeTeiManagement(octets, out);
        return kDecodeResult;
    }
    const std::optional<std::uint32_t> layer3Offset = Layer3Offset(octets);
    if (!layer3Offset)
        return kDecodeResult;
    out.hasLayer3 = true;
    out.layer3Offset = *layer3Offset;
    DecodeMessageHeader(octets.From(*layer3Offset), out);
    DecodeInformationElements(frame, *layer3Offset, options, out);
    return kDecodeResult;
}

}  // namespace tovik::trace
