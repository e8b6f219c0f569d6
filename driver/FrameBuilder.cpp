/*
 * Assembles the octets of layer 2 frames and of the layer 3 messages they carry. The element
 * functions return bare contents, Q931Message::Add puts identifier and length in front, and the
 * bytes of the finished message go into BuildIFrame or BuildUFrame as payload. The frame builders
 * share the address, C/R and sequence helpers, so each field is masked and shifted in one place.
 * No state is kept between calls: sequence numbers and call references come from the caller. The
 * result starts at the address octet and has no flags or check sequence.
 */
#include "driver/FrameBuilder.h"

#include "protocol/Q931Header.h"

namespace tovik::driver {

using namespace protocol::lapd;
namespace q931 = protocol::q931;

std::uint8_t AddressOctet0(std::uint8_t sapi, bool crBit)
{
    // The address end bit stays clear here because the TEI octet follows; AddressOctet1 sets it.
    return static_cast<std::uint8_t>(((sapi & kSapiValueMask) << kSapiShift) | (crBit ? kCommandResponseBit : 0));
}

std::uint8_t AddressOctet1(std::uint8_t tei)
{
    return static_cast<std::uint8_t>(((tei & kTeiValueMask) << kTeiShift) | kAddressEndBit);
}

namespace {

// Head octets, then the rest octet by octet: GCC 12 at -O3 reports a false out-of-bounds copy for
// vector::insert behind a short initialiser list.
std::vector<std::uint8_t> Octets(std::initializer_list<std::uint8_t> head, std::span<const std::uint8_t> rest)
{
    std::vector<std::uint8_t> octets;
    octets.reserve(head.size() + rest.size());
    for (std::uint8_t octet : head)
        octets.push_back(octet);
    for (std::uint8_t octet : rest)
        octets.push_back(octet);
    return octets;
}

std::vector<std::uint8_t> Octets(std::initializer_list<std::uint8_t> head, std::string_view text)
{
    return Octets(head, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// N(S) or N(R) in its octet, with the P/F bit for N(R).
std::uint8_t SequenceOctet(unsigned sequence, bool pollFinal)
{
    return static_cast<std::uint8_t>(((sequence & kSequenceValueMask) << kSequenceShift) |
                                     (pollFinal ? kSequencePollFinalBit : 0));
}

}  // namespace

bool CrBit(Side sender, bool command)
{
    // For a response from the user side both comparisons are false, false == false, so the bit is
    // 1; a response from the network side gives 0.
    return (sender == Side::Nt) == command;
}

std::vector<std::uint8_t> BuildIFrame(Side sender, std::uint8_t sapi, std::uint8_t tei, unsigned ns, unsigned nr,
                                      bool poll, std::span<const std::uint8_t> layer3)
{
    return Octets({AddressOctet0(sapi, CrBit(sender, true)), AddressOctet1(tei), SequenceOctet(ns, false),
                   SequenceOctet(nr, poll)},
                  layer3);
}

std::vector<std::uint8_t> BuildSFrame(Side sender, bool command, std::uint8_t sapi, std::uint8_t tei,
                                      SupervisoryType type, unsigned nr, bool pollFinal)
{
    return {AddressOctet0(sapi, CrBit(sender, command)), AddressOctet1(tei),
            static_cast<std::uint8_t>(kSupervisoryFormat | (static_cast<unsigned>(type) << kSupervisoryFunctionShift)),
            SequenceOctet(nr, pollFinal)};
}

std::vector<std::uint8_t> BuildUFrame(Side sender, bool command, std::uint8_t sapi, std::uint8_t tei,
                                      UnnumberedType type, bool pollFinal, std::span<const std::uint8_t> info)
{
    // The type values have P/F clear, so OR is enough to set it: SABME 0x6F becomes 0x7F. With
    // empty info the frame is just these three octets.
    return Octets({AddressOctet0(sapi, CrBit(sender, command)), AddressOctet1(tei),
                   static_cast<std::uint8_t>(static_cast<std::uint8_t>(type) | (pollFinal ? kUnnumberedPollFinalBit : 0))},
                  info);
}

std::vector<std::uint8_t> BuildTeiManagement(Side sender, TeiMessage message, std::uint16_t ri, std::uint8_t ai)
{
    const std::uint8_t info[] = {kManagementEntity, static_cast<std::uint8_t>(ri / kTeiReferenceHighFactor),
                                 static_cast<std::uint8_t>(ri % kTeiReferenceHighFactor),
                                 static_cast<std::uint8_t>(message),
                                 static_cast<std::uint8_t>((ai << kTeiActionShift) | kTeiActionEndBit)};
    // Sent as a command with P clear whichever side sends it, so apart from the info octets only
    // the C/R bit shows the direction.
    return BuildUFrame(sender, true, kSapiManagement, kTeiBroadcast, UnnumberedType::UI, false, info);
}

Q931Message::Q931Message(MessageType type, std::uint8_t callReference, bool flag)
    : m_bytes{q931::kProtocolQ931, q931::kBasicRateCallRefLength,
              static_cast<std::uint8_t>((flag ? q931::kCallRefFlagBit : 0) | (callReference & q931::kCallRefValueMask)),
              static_cast<std::uint8_t>(type)}
{
}

// A call reference of length 0 has no value octet and so no flag; the message type follows the
// length directly.
Q931Message::Q931Message(MessageType type)
    : m_bytes{q931::kProtocolQ931, q931::kDummyCallRefLength, static_cast<std::uint8_t>(type)}
{
}

Q931Message& Q931Message::Add(std::uint8_t identifier, std::initializer_list<std::uint8_t> contents)
{
    return Add(identifier, std::span<const std::uint8_t>(contents.begin(), contents.size()));
}

Q931Message& Q931Message::Add(std::uint8_t identifier, std::span<const std::uint8_t> contents)
{
    m_bytes.push_back(identifier);
    // The length is a single octet, so contents must not exceed 255 octets. Elements stay in the
    // order they were added; nothing sorts them.
    m_bytes.push_back(static_cast<std::uint8_t>(contents.size()));
    m_bytes.insert(m_bytes.end(), contents.begin(), contents.end());
    return *this;
}

Q931Message& Q931Message::AddSingle(std::uint8_t octet)
{
    // For elements that are one octet in all, such as kIeSendingComplete (0xA1): no length is
    // written.
    m_bytes.push_back(octet);
    return *this;
}

std::vector<std::uint8_t> BearerCapabilitySpeech()
{
    // CCITT coding, speech; circuit mode 64 kbit/s; layer 1 G.711 mu-law.
    return {0x80, 0x90, 0xA2};
}

std::vector<std::uint8_t> BearerCapabilityDigital64k()
{
    return {0x88, 0x90};
}

std::vector<std::uint8_t> ChannelIdentification(bool exclusive, unsigned b)
{
    // Basic-rate interface, not the D channel; bits 1-0 select B1, B2 or any (3).
    unsigned selection = (b == 1 || b == 2) ? b : 3;
    // Exclusive B1 gives 0x80 | 0x08 | 1 = 0x89; any channel without exclusive gives 0x83.
    return {static_cast<std::uint8_t>(0x80 | (exclusive ? 0x08 : 0x00) | selection)};
}

std::vector<std::uint8_t> CauseElement(std::uint8_t location, std::uint8_t cause)
{
    // Location 2 with cause 16 gives 0x82 0x90.
    return {static_cast<std::uint8_t>(0x80 | (location & 0x0F)), static_cast<std::uint8_t>(0x80 | (cause & 0x7F))};
}

std::vector<std::uint8_t> CallingPartyNumber(std::string_view digits)
{
    // Octet 3 without extension (national, ISDN plan), octet 3a: presentation allowed, user provided.
    return Octets({0x21, 0x80}, digits);
}

std::vector<std::uint8_t> CalledPartyNumber(std::string_view digits)
{
    // The calling number's 0x21 with the top bit set: no octet 3a follows, so the digits start at
    // once.
    return Octets({0xA1}, digits);
}

std::vector<std::uint8_t> EndpointIdentifier(std::uint8_t usid, std::uint8_t tid)
{
    // Interpreter bit 0: the terminal is addressed when its TID matches.
    return {static_cast<std::uint8_t>(usid & 0x7F), static_cast<std::uint8_t>(0x80 | (tid & 0x7F))};
}

std::vector<std::uint8_t> TextContents(std::string_view text)
{
    // The characters are copied as they are, with no terminator; empty text gives empty contents.
    return {text.begin(), text.end()};
}

}  // namespace tovik::driver
