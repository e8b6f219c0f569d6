/*
 * Reads the typed facts of a record back from the texts and octets stored in it. ReadRecordFacts
 * resets the result, fills in line and time, and lets the record type choose between the frame and
 * the layer-1 reader. A frame's address is read first, because SAPI and TEI decide whether its
 * message belongs to TEI management. The small parsers return -1 for anything they cannot read in
 * full, and that value passes unchanged into the facts. The element functions work on the same
 * principle, with RecordCause built from FindElement and CauseValue.
 */
#include "analysis/RecordFacts.h"

#include "trace/CLayer1TraceRecord.h"
#include "trace/ProtocolTables.h"

#include <array>

namespace tovik::analysis {

using namespace tovik::trace;
namespace {

constexpr std::uint32_t kHundredthsPerSecond = 100;
constexpr std::uint32_t kSecondsPerMinute = 60;
constexpr std::uint32_t kMinutesPerHour = 60;

// The address text "%.2d-%.3d-%c": SAPI, TEI and the command/response letter.
constexpr std::size_t kAddressSapiDigits = 2;
// In "00-064-C" the SAPI is at 0 and 1, the TEI at 3 to 5 and the letter at 7, with hyphens at 2
// and 6.
constexpr std::size_t kAddressTeiBegin = 3;
constexpr std::size_t kAddressTeiDigits = 3;
constexpr std::size_t kAddressLetter = 7;
constexpr std::size_t kAddressLength = 8;

// Layer-1 status octets, in record data order.
constexpr std::size_t kLayer1Receive = 0;
constexpr std::size_t kLayer1Transmit = 1;

// Accepts capital letters only, as %02X writes them.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One wrong character makes the whole text unreadable, so no partial value is returned. "1C" gives
// 1 * 16 + 12 = 28.
long ParseHex(std::string_view text)
{
    if (text.empty())
        return -1;
    long value = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

FrameKind FrameKindByName(std::string_view frameType)
{
    if (frameType.empty())
        return FrameKind::None;
    if (frameType == kInformationFrameName)
        return FrameKind::Information;
    switch (SupervisoryFunctionByName(frameType)) {
    case static_cast<int>(kSupervisoryRr): return FrameKind::ReceiveReady;
    case static_cast<int>(kSupervisoryRnr): return FrameKind::ReceiveNotReady;
    case static_cast<int>(kSupervisoryRej): return FrameKind::Reject;
    default: break;
    }
    switch (UnnumberedKeyByName(frameType)) {
    case static_cast<int>(kUnnumberedUi): return FrameKind::UnnumberedInformation;
    case static_cast<int>(kUnnumberedDm): return FrameKind::DisconnectedMode;
    case static_cast<int>(kUnnumberedDisc): return FrameKind::Disconnect;
    case static_cast<int>(kUnnumberedUa): return FrameKind::UnnumberedAcknowledge;
    case static_cast<int>(kUnnumberedSabme): return FrameKind::Sabme;
    case static_cast<int>(kUnnumberedFrmr): return FrameKind::FrameReject;
    case static_cast<int>(kUnnumberedXid): return FrameKind::Xid;
    default: return FrameKind::None;
    }
}

namespace {

// "ID_%s R:%.5u A:%.3d": the name after the prefix up to the blank, and Ai after the last colon.
void ReadTeiMessage(std::string_view message, RecordFacts& facts)
{
    // The prefix is cut from the layout itself, so it follows when the layout's beginning changes.
    const std::string_view format = kTeiMessageFormat.Text();
    const std::string_view prefix = format.substr(0, format.find('%'));
    if (!message.starts_with(prefix))
        return;
    const std::string_view rest = message.substr(prefix.size());
    facts.teiMessage = TeiMessageTypeByName(rest.substr(0, rest.find(' ')));
    // The search runs from the end because R: has a colon too. From "R:00123 A:064" the last colon
    // leaves "064", thus 64; the first would leave "00123 A:064", which ParseDecimal refuses.
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos)
        facts.teiAction = static_cast<int>(ParseDecimal(rest.substr(colon + 1)));
}

void ReadMessage(std::string_view message, RecordFacts& facts)
{
    if (message.empty())
        return;
    // These two texts are tested before the lookup by name because they are layouts filled with
    // values, so only their beginning is fixed.
    if (StartsLikeFormat(message, kUnknownProtocolFormat.Text())) {
        facts.unknownProtocol = true;
        return;
    }
    if (StartsLikeFormat(message, kReservedMessageFormat.Text())) {
        facts.unknownMessageType = true;
        return;
    }
    facts.messageType = MessageTypeByName(message);
}

void ReadFrame(const CTraceRecord& record, RecordFacts& facts)
{
    facts.side = SideOfSourceText(record.TextView(SummaryText::Source));
    const AddressFacts address = ReadAddressText(record.TextView(SummaryText::Address));
    facts.sapi = address.sapi;
    facts.tei = address.tei;
    facts.command = address.command;
    facts.frame = FrameKindByName(record.TextView(SummaryText::FrameType));
    // A field the frame type does not have is an empty text and becomes -1, which keeps it
    // distinct from a real 0.
    facts.pollFinal = static_cast<int>(ParseDecimal(record.TextView(SummaryText::PollFinal)));
    facts.sendSeq = static_cast<int>(ParseDecimal(record.TextView(SummaryText::SendSeq)));
    facts.recvSeq = static_cast<int>(ParseDecimal(record.TextView(SummaryText::RecvSeq)));
    facts.hasLayer3 = record.HasLayer3() != 0;
    const std::string_view message = record.TextView(SummaryText::Message);
    if (!facts.hasLayer3) {
        // TEI management uses its own SAPI together with the broadcast TEI. Without layer 3 the
        // call reference and message type stay absent.
        if (facts.sapi == kSapiManagement && facts.tei == kTeiBroadcast)
            ReadTeiMessage(message, facts);
        return;
    }
    const CallRefFacts callRef = ReadCallRefText(record.TextView(SummaryText::CallRef));
    facts.callRefPresent = callRef.present;
    facts.callRefFlag = callRef.flag;
    facts.callRefValue = callRef.value;
    ReadMessage(message, facts);
}

void ReadLayer1(const CTraceRecord& record, RecordFacts& facts)
{
    // Both signals stay -1 when the octets are not all there, and ProblemFinder then ignores the
    // record.
    if (record.GetDataLength() < tracefile::kLayer1StatusSize)
        return;
    facts.layer1Receive = record.GetData()[kLayer1Receive];
    facts.layer1Transmit = record.GetData()[kLayer1Transmit];
}

}  // namespace

Side OtherSide(Side side)
{
    switch (side) {
    case Side::Terminal: return Side::Network;
    case Side::Network: return Side::Terminal;
    case Side::None: break;
    }
    return Side::None;
}

std::string_view SideText(Side side)
{
    switch (side) {
    case Side::Terminal: return kSourceTerminal;
    case Side::Network: return kSourceNetwork;
    case Side::None: break;
    }
    return {};
}

AddressFacts ReadAddressText(std::string_view address)
{
    AddressFacts facts;
    // The positions hold only for this exact length, so any other text leaves SAPI and TEI at -1.
    if (address.size() != kAddressLength)
        return facts;
    facts.sapi = static_cast<int>(ParseDecimal(address.substr(0, kAddressSapiDigits)));
    facts.tei = static_cast<int>(ParseDecimal(address.substr(kAddressTeiBegin, kAddressTeiDigits)));
    facts.command = address[kAddressLetter] == kCommandLetter;
    return facts;
}

// An empty or unknown text gives None.
Side SideOfSourceText(std::string_view source)
{
    return source == kSourceNetwork ? Side::Network : source == kSourceTerminal ? Side::Terminal : Side::None;
}

// "%c%.5ld": the flag letter and the value.
CallRefFacts ReadCallRefText(std::string_view callRef)
{
    CallRefFacts facts;
    // The flag letter and at least one digit are needed.
    if (callRef.size() < 2)
        return facts;
    const long value = ParseDecimal(callRef.substr(1));
    // The flag is set only together with a readable value, so present covers both. "D00005" gives
    // the value 5.
    if (value < 0)
        return facts;
    facts.present = true;
    facts.flag = callRef[0] == kCallRefFlagSetLetter;
    facts.value = value;
    return facts;
}

void ReadRecordFacts(const CTraceRecord& record, RecordFacts& facts)
{
    // The caller may reuse one object for many records, and the readers leave absent fields
    // untouched.
    facts = RecordFacts{};
    facts.line = record.GetLine();
    // 01:02:03.04 gives ((1 * 60 + 2) * 60 + 3) * 100 + 4 = 372304. The date is not included, so
    // the value starts again at midnight.
    facts.hundredthsOfDay =
        ((record.GetHour() * kMinutesPerHour + record.GetMinute()) * kSecondsPerMinute + record.GetSecond()) *
            kHundredthsPerSecond +
        record.GetHundredths();
    switch (record.GetRecordType()) {
    case tracefile::kRecordDChannel:
        facts.kind = RecordKind::Frame;
        ReadFrame(record, facts);
        break;
    case tracefile::kRecordLayer1:
        facts.kind = RecordKind::Layer1;
        ReadLayer1(record, facts);
        break;
    case tracefile::kRecordAscii: facts.kind = RecordKind::Ascii; break;
    default: break;
    }
}

int ElementIdentifier(const CDecodedElement& element)
{
    return static_cast<int>(ParseHex(element.IdentifierView()));
}

// Identifiers with bit 8 set are single octets without a length. Otherwise identifier, length
// octet and contents must fit: offset 10 with length 4 ends at 16, which a frame of 16 octets
// holds and one of 15 does not.
bool ElementIsCut(const CDecodedElement& element, std::uint32_t frameLength)
{
    const long identifier = ParseHex(element.IdentifierView());
    if (identifier < 0 || (identifier & 0x80) != 0)
        return false;  // a single-octet element is never cut
    const long length = ParseHex(element.LengthView());
    const long offset = ParseHex(element.IndexView());
    // Without a readable length or position the end cannot be computed, so the element counts as
    // cut.
    if (length < 0 || offset < 0)
        return true;
    constexpr long kIdentifierAndLength = 2;
    return offset + kIdentifierAndLength + length > static_cast<long>(frameLength);
}

std::span<const std::uint8_t> ElementContents(const CTraceRecord& record, const CDecodedElement& element)
{
    // The second test also covers an unreadable identifier: -1 has every bit set, including 0x80,
    // and ElementIsCut returns false for it. After both tests offset and length are not negative
    // and lie within the frame, so the casts below cannot wrap.
    if (ElementIsCut(element, record.GetDataLength()) || (ParseHex(element.IdentifierView()) & 0x80) != 0)
        return {};
    constexpr std::size_t kIdentifierAndLength = 2;
    const auto offset = static_cast<std::size_t>(ParseHex(element.IndexView()));
    const auto length = static_cast<std::size_t>(ParseHex(element.LengthView()));
    // A view into the record's own data, not a copy; it must not outlive that data.
    return {record.GetData() + offset + kIdentifierAndLength, length};
}

const CDecodedElement* FindElement(const CTraceRecord& record, std::uint8_t identifier)
{
    const int count = record.GetElementCount();
    for (int i = 0; i < count; ++i) {
        const CDecodedElement* element = record.GetElementAt(i);
        // Elements outside codeset 0 have no name; their identifiers mean something else.
        if (!element->NameView().empty() && ElementIdentifier(*element) == identifier)
            return element;
    }
    return nullptr;
}

int CauseValue(const CDecodedElement& element)
{
    // kCauseFormat: "(%d) %s".
    const std::string_view mnemonic = element.MnemonicView();
    // Checks the length before the first character is read, so an empty mnemonic gives -1.
    if (mnemonic.size() < 2 || mnemonic[0] != '(')
        return -1;
    const std::size_t close = mnemonic.find(')');
    if (close == std::string_view::npos)
        return -1;
    // In "(17) USER BUSY" the bracket closes at 3, so two characters from position 1 are read: 17.
    // Empty brackets give -1.
    return static_cast<int>(ParseDecimal(mnemonic.substr(1, close - 1)));
}

// -1 stands for a missing cause element as well as an unreadable one; callers cannot tell these
// apart.
int RecordCause(const CTraceRecord& record)
{
    const CDecodedElement* cause = FindElement(record, kIeCause);
    return cause ? CauseValue(*cause) : -1;
}

long ParseDecimal(std::string_view text)
{
    // Nine digits, at most 999999999, fit even a 32-bit long, so the loop cannot overflow.
    if (text.empty() || text.size() > 9)
        return -1;
    long value = 0;
    for (char c : text) {
        // Signs and blanks are refused too, so a result below zero can only mean unreadable.
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool StartsLikeFormat(std::string_view text, std::string_view format)
{
    // A layout without a conversion is compared whole, because find then returns npos and substr
    // keeps everything.
    return text.starts_with(format.substr(0, format.find('%')));
}

}  // namespace tovik::analysis
