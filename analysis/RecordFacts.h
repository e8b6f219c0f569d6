#pragma once
// The values of one record that calls, problems and filters work with, read back from what the
// decoders stored in the record: its summary texts (address, frame type, P/F, N(S), N(R), call
// reference, message), its element entries and, for a layer-1 record, its two status octets.
// Nothing is decoded a second time; a text that is empty (a field the frame did not carry) leaves
// its value absent (-1).

#include "trace/CTraceRecord.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tovik::analysis {

enum class Side : std::uint8_t { None, Terminal, Network };

// The other end of the line; None stays None.
Side OtherSide(Side side);
// "TE", "NT" or empty: the texts the records show as their source.
std::string_view SideText(Side side);

enum class RecordKind : std::uint8_t { Other, Ascii, Frame, Layer1 };

enum class FrameKind : std::uint8_t {
    None,      // no frame type text (unknown control field or missing octets)
    Information,
    ReceiveReady,
    ReceiveNotReady,
    Reject,
    UnnumberedInformation,
    DisconnectedMode,
    Disconnect,
    UnnumberedAcknowledge,
    Sabme,
    FrameReject,
    Xid,
};

struct RecordFacts {
    RecordKind kind = RecordKind::Other;
    std::uint8_t line = 0;
    std::uint32_t hundredthsOfDay = 0;  // the record's time stamp

    // Layer 2.
    Side side = Side::None;
    int sapi = -1;
    int tei = -1;
    bool command = false;               // the address text's letter is C
    int pollFinal = -1;                 // 0 or 1
    FrameKind frame = FrameKind::None;
    int sendSeq = -1;
    int recvSeq = -1;

    // TEI management: the message type (1 to 7) and the action indicator.
    int teiMessage = -1;
    int teiAction = -1;

    // Layer 3.
    bool hasLayer3 = false;
    bool unknownProtocol = false;       // the message text is the unknown-protocol text
    bool unknownMessageType = false;    // a reserved message type
    int messageType = -1;               // a named message type, else -1
    bool callRefPresent = false;
    bool callRefFlag = false;           // D: sent to the side that chose the call reference
    long callRefValue = -1;             // modulo 100000, as shown

    // Layer 1: the received and the transmitted signal.
    int layer1Receive = -1;
    int layer1Transmit = -1;
};

// Single summary texts read back, for a reader that needs one field only.
struct AddressFacts {
    int sapi = -1;
    int tei = -1;
    bool command = false;
};
AddressFacts ReadAddressText(std::string_view address);
Side SideOfSourceText(std::string_view source);
struct CallRefFacts {
    bool present = false;
    bool flag = false;
    long value = -1;
};
CallRefFacts ReadCallRefText(std::string_view callRef);

// The frame kind whose name is the frame type text, None for an empty or unknown one.
FrameKind FrameKindByName(std::string_view frameType);

// Fills facts from the record (facts is reset first).
void ReadRecordFacts(const trace::CTraceRecord& record, RecordFacts& facts);

// ---- The element entries of a record -----------------------------------------------------------

// The identifier of an element entry (its "%02X" text), or -1.
int ElementIdentifier(const trace::CDecodedElement& element);
// Whether the element claims more octets than the frame holds, or lost its length octet.
bool ElementIsCut(const trace::CDecodedElement& element, std::uint32_t frameLength);
// The content octets of a variable-length element, as the record holds them; empty when it is cut.
std::span<const std::uint8_t> ElementContents(const trace::CTraceRecord& record, const trace::CDecodedElement& element);
// The first variable-length element of codeset 0 with that identifier, or null.
const trace::CDecodedElement* FindElement(const trace::CTraceRecord& record, std::uint8_t identifier);
// The cause value shown by a cause element's mnemonic ("(17) USER BUSY"), or -1.
int CauseValue(const trace::CDecodedElement& element);
// The cause value of the record's first cause element, or -1.
int RecordCause(const trace::CTraceRecord& record);

// ---- Small readers of the stored texts ---------------------------------------------------------

// The decimal number the text holds entirely, or -1 (empty text, other characters).
long ParseDecimal(std::string_view text);
// Whether text starts with the part of the printf layout before its first conversion.
bool StartsLikeFormat(std::string_view text, std::string_view format);

}  // namespace tovik::analysis
