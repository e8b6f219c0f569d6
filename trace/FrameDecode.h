#pragma once
// The decoded form of one D-channel frame: what the LAPD, Q.931 message and information element
// decoders found, as values and as the texts the record objects keep. The record objects and the
// extended listing both lay out their texts from this one decode, so the rules and tables exist once.
//
// Missing octets: no decoder reads outside the frame it was given, whatever the frame length or a
// length octet says; every octet is read through an OctetReader. A field whose octets lie past the
// end of the frame is absent: its number is -1 (its flag false, its character 0) and its text is
// empty. A text made of several octets is absent when one of them is (a 1-octet frame has a SAPI
// and a C/R letter but no TEI and no address text); a decision that needs an absent octet is "no"
// (a UI frame without o3 is no TEI management frame). The layer-3 decision needs o2 only, so a
// 4-octet I frame has layer 3 without a protocol discriminator (protocol -1, empty message).
// An information element whose length octet is missing has length -1 and an empty mnemonic. For
// an element cut off by the end of the frame, its rendering reads the octets that are there; the
// rendering is one field, so when it needs an octet past the end of the frame the mnemonic is
// empty. The text renderings (display, numbers, subaddresses) show the octets up to the end of the
// frame, which ends them early as a 0 octet does. The unknown-codeset mnemonic needs no octet and
// is always shown. Octets past an element's own length but inside the frame are used as they are
// (they belong to the next element), as the renderings that read them intend.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::trace {

// Option mask bits of Decode; the system always passes kDefaultOptionMask.
inline constexpr unsigned kOptionDecodeElements = 0x08;
inline constexpr unsigned kDefaultOptionMask = 0x5F;
// What the summary texts alone need: the elements are decoded last and change none of them.
inline constexpr unsigned kSummaryOptionMask = kDefaultOptionMask & ~kOptionDecodeElements;

// A text held in FrameDecode::text (an offset, so that the buffer may grow while decoding).
struct TextRef {
    std::uint32_t begin = 0;
    std::uint32_t size = 0;
};

enum class FrameClass : std::uint8_t { None, Information, Supervisory, Unnumbered };

struct ElementDecode {
    std::uint32_t offset = 0;   // of the identifier octet, counted from the first address octet
    std::uint8_t identifier = 0;
    std::int16_t length = -1;   // 1 for single-octet elements; the length octet; -1 when cut off
    bool singleOctet = false;
    std::uint8_t codeset = 0;   // active codeset the element was read in (0: decoded by the tables)
    std::string_view name;      // "%-15s" name from a static table; empty outside codeset 0
    TextRef mnemonic;           // empty, "UNKNOWN CODESET %d", or the element rule's text
    std::string_view detail;    // congestion level detail (static), shown by the extended listing only
};

// The values of a decode: everything but the buffers, so that a decode is emptied with one
// assignment and the buffers keep their storage.
struct FrameValues {
    // Layer 2.
    std::string_view source;          // "TE" or "NT"
    int sapi = -1;                    // -1 when the address octets are missing
    int tei = -1;
    char commandResponse = 0;         // 'C' or 'R'; 0 when o0 is missing
    FrameClass frameClass = FrameClass::None;
    std::string_view frameType;       // static name; empty for unknown or missing control fields
    char pollFinal = 0;               // '0' or '1'; 0 when its octet is missing
    int sendSeq = -1;                 // N(S), I frames only
    int recvSeq = -1;                 // N(R), I and S frames

    // TEI management (SAPI 63, TEI 127, UI, management entity 0x0F).
    bool teiManagement = false;
    std::string_view teiMessage;      // "REQ" ... "VER"; empty when o6 is not 1 to 7 or missing
    int teiReference = -1;            // Ri = o4 * 256 + o5
    int teiAction = -1;               // Ai = o7 >> 1

    // Layer 3 (its elements are FrameDecode::elements).
    bool hasLayer3 = false;
    std::uint32_t layer3Offset = 0;   // 4 for I frames, 3 for UI frames
    int protocol = -1;                // protocol discriminator; -1 when missing
    bool callRefFlag = false;
    long callRefValue = -1;           // modulo 100000, as shown; -1 when missing (or no Q.931)

    // The record's summary texts (source, frame type and P/F are the views above), in
    // FrameDecode::text.
    TextRef address;                  // "%.2d-%.3d-%c"
    TextRef sendSeqText;              // "%.3d"
    TextRef recvSeqText;              // "%.3d"
    TextRef callRef;                  // "%c%.5ld"
    TextRef message;                  // Q.931 message name, unknown-protocol text or TEI message
    TextRef messageName;              // the Q.931 message name alone (empty for unknown protocol)
    int namedMessageType = -1;        // the message is this type's table name; -1 when laid out or absent
};

struct FrameDecode : FrameValues {
    std::vector<ElementDecode> elements;
    std::string text;                 // storage of every TextRef

    std::string_view Text(TextRef ref) const { return std::string_view(text).substr(ref.begin, ref.size); }
    // The P/F text of the record: "0", "1", or empty when its octet is missing.
    std::string_view PollFinalText() const;
    void Clear();                     // keeps the capacity of text and elements for the next frame
};

// The frame type's static name by the control octet (o2); empty for an unknown control field.
std::string_view FrameTypeName(std::uint8_t controlOctet);

// Decodes one frame into out, which it clears first. direction is the direction octet of the trace
// record (bits 0 and 2 used). Calls DecodeMessageHeader and DecodeInformationElements for frames
// with layer 3. Returns 1.
int DecodeLapdFrame(std::span<const std::uint8_t> frame, std::uint8_t direction, unsigned options,
                    FrameDecode& out);

}  // namespace tovik::trace
