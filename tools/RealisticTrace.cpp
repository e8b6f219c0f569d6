#include "tools/RealisticTrace.h"

#include "platform/ByteOrder.h"
#include "protocol/LapdFrame.h"
#include "tracefile/RecordWriter.h"
#include "tracefile/TraceLogHeader.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace tovik::tracegen {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tracefile::kEventAscii;
using tracefile::kEventDChannel;

// Direction octets: bits 0 and 2 equal for the TE side, different for the NT side.
constexpr std::uint16_t kFromTe = 0x00;
constexpr std::uint16_t kFromNt = 0x01;
constexpr std::uint32_t kLine1 = 0x10;  // channel word: line 1, B channel 0

constexpr std::uint8_t kTei = 64;
using protocol::lapd::kSapiCallControl;

// The direction goes into the event's flags, while network picks the C/R bit and the send counter,
// so the two must describe the same side.
struct Side {
    std::uint16_t direction;
    bool network;
};
constexpr Side kTe{kFromTe, false};
constexpr Side kNt{kFromNt, true};

// C/R bit: a command from the network side carries 1, from the user side 0.
std::uint8_t AddressOctet(std::uint8_t sapi, const Side& side, bool command)
{
    // Responses turn the rule round: with SAPI 0 a network command gives 0x02 and its response
    // 0x00, a terminal command 0x00 and its response 0x02.
    const bool cr = side.network == command;
    return static_cast<std::uint8_t>(sapi << 2 | (cr ? 0x02 : 0x00));
}

std::uint8_t TeiOctet(std::uint8_t tei)
{
    // The low bit marks the last address octet; TEI 64 becomes 0x81.
    return static_cast<std::uint8_t>(tei << 1 | 0x01);
}

Bytes DigitsElement(std::uint8_t identifier, std::initializer_list<std::uint8_t> prefix, std::string_view digits)
{
    Bytes element;
    element.reserve(2 + prefix.size() + digits.size());
    element.push_back(identifier);
    // The length counts the prefix and the digits but not the two leading octets: two prefix
    // octets and seven digits give 9. It is a single octet, so both together must stay below 256.
    element.push_back(static_cast<std::uint8_t>(prefix.size() + digits.size()));
    for (std::uint8_t octet : prefix)
        element.push_back(octet);
    for (char digit : digits)
        element.push_back(static_cast<std::uint8_t>(digit));
    return element;
}

// Models a link that loses nothing: the number a side expects next, N(R), is simply the other
// side's send counter. Only Information moves the counters; supervisory and unnumbered frames
// leave them alone.
class FrameBuilder {
public:
    // Sequence state of the one data link: V(S) of each side.
    std::uint8_t teSend = 0;
    std::uint8_t ntSend = 0;

    // Builds address, TEI, N(S), N(R), protocol discriminator, call reference length, reference
    // and message type, then the elements. On a fresh link with reference 1, the terminal's SETUP
    // starts 00 81 00 00 08 01 01 05 and the network's CALL PROCEEDING 02 81 00 02 08 01 81 02,
    // its N(R) of 1 shifted left by one.
    Bytes Information(const Side& side, std::uint8_t callReference, std::uint8_t messageType,
                      std::initializer_list<Bytes> elements)
    {
        // A reference, so the increment below moves the side's own counter.
        std::uint8_t& send = side.network ? ntSend : teSend;
        const std::uint8_t receive = side.network ? teSend : ntSend;
        // Built octet by octet: GCC 12 sees a false out-of-bounds copy in vector::insert here.
        Bytes frame;
        frame.reserve(64);
        for (std::uint8_t octet : {AddressOctet(kSapiCallControl, side, true), TeiOctet(kTei),
                                   static_cast<std::uint8_t>(send << 1), static_cast<std::uint8_t>(receive << 1),
                                   std::uint8_t{0x08}, std::uint8_t{0x01}, callReference, messageType})
            frame.push_back(octet);
        // Advances only after the frame has taken the old value; sequence numbers have seven bits,
        // so 127 is followed by 0.
        send = static_cast<std::uint8_t>((send + 1) % 128);
        for (const Bytes& element : elements)
            for (std::uint8_t octet : element)
                frame.push_back(octet);
        return Event(side, frame);
    }

    Bytes ReceiveReady(const Side& side, bool command, bool pollFinal)
    {
        // Reads the other side's counter at the moment of the call, so the acknowledgement must be
        // built after the frame it confirms. After the first SETUP the network answers 00 81 01
        // 02.
        const std::uint8_t receive = side.network ? teSend : ntSend;
        Bytes frame{AddressOctet(kSapiCallControl, side, command), TeiOctet(kTei), 0x01,
                    static_cast<std::uint8_t>(receive << 1 | (pollFinal ? 1 : 0))};
        return Event(side, frame);
    }

    // The control octet is passed complete, with its poll or final bit already set.
    Bytes Unnumbered(const Side& side, bool command, std::uint8_t control)
    {
        return Event(side, Bytes{AddressOctet(kSapiCallControl, side, command), TeiOctet(kTei), control});
    }

    static Bytes TeiManagement(const Side& side, std::uint16_t reference, std::uint8_t messageType, std::uint8_t action)
    {
        // Goes to SAPI 63 and the broadcast TEI, since the terminal has no TEI of its own yet; it
        // needs no counters and is therefore static. The reference is sent high octet first, and
        // an action of 64 becomes 0x81.
        Bytes frame{static_cast<std::uint8_t>(63 << 2 | (side.network ? 0x02 : 0x00)), 0xFF, 0x03, 0x0F,
                    static_cast<std::uint8_t>(reference >> 8), static_cast<std::uint8_t>(reference), messageType,
                    static_cast<std::uint8_t>(action << 1 | 0x01)};
        return Event(side, frame);
    }

    static Bytes Event(const Side& side, const Bytes& frame)
    {
        return MakeTraceEvent(kEventDChannel, side.direction, kLine1, frame);
    }
};

Bytes AsciiEvent(std::string_view text)
{
    Bytes data(text.begin(), text.end());
    data.push_back(0);  // the adapter terminates its lines
    return MakeTraceEvent(kEventAscii, 0, kLine1, data);
}

// One call of the scenario: outgoing on even calls, incoming on odd ones.
std::vector<Bytes> CallEvents(FrameBuilder& link, std::uint8_t callReference, bool outgoing)
{
    const Side& caller = outgoing ? kTe : kNt;
    const Side& called = outgoing ? kNt : kTe;
    // The side that allocated the call reference sends it with the flag clear, the other side set.
    const std::uint8_t callerRef = callReference;
    // The flag is the top bit: reference 5 becomes 0x85. This relies on references staying within
    // 1 to 127.
    const std::uint8_t calledRef = static_cast<std::uint8_t>(callReference | 0x80);
    const Bytes bearer{0x04, 0x03, 0x80, 0x90, 0xA2};
    const Bytes channel{0x18, 0x01, static_cast<std::uint8_t>(outgoing ? 0x83 : 0x89)};
    // 5552001 is the terminal's number in both directions: it is the calling number on outgoing
    // calls and the called one on incoming calls.
    const Bytes calling = DigitsElement(0x6C, {0x21, 0x80}, outgoing ? "5552001" : "5553017");
    const Bytes calledNumber = DigitsElement(0x70, {0x80}, outgoing ? "5553017" : "5552001");
    // A single-octet element: identifiers with the top bit set carry no length, unlike the others
    // here.
    const Bytes sendingComplete{0xA1};
    const Bytes signal{0x34, 0x01, 0x40};
    const Bytes progress{0x1E, 0x02, 0x81, 0x88};
    const Bytes cause{0x08, 0x02, 0x80, 0x90};

    std::vector<Bytes> events;
    auto acknowledge = [&](const Side& side) { events.push_back(link.ReceiveReady(side, false, false)); };
    if (outgoing)
        events.push_back(link.Information(caller, callerRef, 0x05, {sendingComplete, bearer, channel, calling, calledNumber}));
    else
        events.push_back(link.Information(caller, callerRef, 0x05, {bearer, channel, signal, calling, calledNumber, sendingComplete}));
    acknowledge(called);
    events.push_back(link.Information(called, calledRef, 0x02, {Bytes{0x18, 0x01, 0x89}}));
    acknowledge(caller);
    events.push_back(link.Information(called, calledRef, 0x01, {progress, Bytes{0x34, 0x01, 0x01}}));
    acknowledge(caller);
    events.push_back(AsciiEvent(outgoing ? "CC: outgoing call alerting\tB1" : "CC: incoming call alerting\tB1"));
    events.push_back(link.Information(called, calledRef, 0x07, {}));
    acknowledge(caller);
    events.push_back(link.Information(caller, callerRef, 0x0F, {}));
    acknowledge(called);
    // The network polls with the P bit and the terminal answers with the F bit; the counters stand
    // still meanwhile.
    for (int poll = 0; poll < 3; ++poll) {
        events.push_back(link.ReceiveReady(kNt, true, true));
        events.push_back(link.ReceiveReady(kTe, false, true));
    }
    // Extra messages vary the calls: references 1, 5, 9 and so on get a STATUS, multiples of 3 an
    // INFORMATION, and 9 gets both.
    if (callReference % 4 == 1) {
        events.push_back(link.Information(kNt, static_cast<std::uint8_t>(callReference | 0x80), 0x7D,
                                          {cause, Bytes{0x14, 0x01, 0x0A}}));
        acknowledge(kTe);
    }
    if (callReference % 3 == 0) {
        events.push_back(link.Information(kTe, callReference, 0x7B, {Bytes{0x2C, 0x01, '#'}}));
        acknowledge(kNt);
    }
    // The caller clears the call in both directions. Without extras a call sends four numbered
    // frames from each side and makes 24 events.
    events.push_back(link.Information(caller, callerRef, 0x45, {cause}));
    acknowledge(called);
    events.push_back(link.Information(called, calledRef, 0x4D, {}));
    acknowledge(caller);
    events.push_back(link.Information(caller, callerRef, 0x5A, {}));
    acknowledge(called);
    events.push_back(AsciiEvent("CC: call cleared, cause 16"));
    return events;
}

// Data-link establishment for the terminal: TEI assignment, SABME/UA.
std::vector<Bytes> EstablishEvents(FrameBuilder& link, std::uint16_t reference)
{
    // SABME starts the numbering afresh on both sides, so the counters must be zero before the
    // first call frame is built. The same reference goes into the TEI request and its answer,
    // which pairs them.
    link.teSend = 0;
    link.ntSend = 0;
    return {
        AsciiEvent("L1: activated, INFO 4 received"),
        FrameBuilder::TeiManagement(kTe, reference, 1, 127),
        FrameBuilder::TeiManagement(kNt, reference, 2, kTei),
        link.Unnumbered(kTe, true, 0x7F),   // SABME, P
        link.Unnumbered(kNt, false, 0x73),  // UA, F
    };
}

// One builder per thread, shared by the generators on it. Step 0 of a RealisticTrace sets up the
// link and so zeroes the counters, which makes a trace come out the same when another was
// generated before it.
FrameBuilder& Link()
{
    thread_local FrameBuilder link;
    return link;
}

}  // namespace

Bytes MakeTraceEvent(std::uint32_t messageType, std::uint16_t flags, std::uint32_t channel,
                     std::span<const std::uint8_t> data)
{
    // Zero-filled, so header bytes not written below read as 0.
    Bytes event(tracefile::kEventHeaderSize + data.size(), 0);
    WriteLe32(event.data() + tracefile::kEventOffMessageType, messageType);
    WriteLe16(event.data() + tracefile::kEventOffFlags, flags);
    WriteLe32(event.data() + tracefile::kEventOffChannel, channel);
    std::copy(data.begin(), data.end(), event.begin() + tracefile::kEventDataStart);
    return event;
}

RealisticTrace::RealisticTrace() = default;

void RealisticTrace::PlanNextCall()
{
    std::vector<Bytes> events;
    // Every 16th step the link is set up again, as after a line deactivation.
    if (m_step % 16 == 0)
        events = EstablishEvents(Link(), static_cast<std::uint16_t>(0x1234 + m_step));
    // Runs 1 to 127 and then starts again at 1; it never gives 0 and leaves the top bit free for
    // the flag.
    m_callReference = static_cast<std::uint8_t>(m_callReference % 127 + 1);
    std::vector<Bytes> call = CallEvents(Link(), m_callReference, m_step % 2 == 0);
    events.insert(events.end(), call.begin(), call.end());
    // Reversed, so that NextEvent can take the next event off the back without moving the rest.
    m_pending.assign(events.rbegin(), events.rend());
    ++m_step;
}

Bytes RealisticTrace::NextEvent()
{
    // A planned step is never empty, so back() is valid after this.
    if (m_pending.empty())
        PlanNextCall();
    Bytes event = std::move(m_pending.back());
    m_pending.pop_back();
    return event;
}

// The event must hold at least its header, since the data length is found by subtracting the
// header size. When the writers refuse it, the log stays as it was.
bool AppendEventRecord(Bytes& log, std::span<const std::uint8_t> event, std::uint16_t sequence,
                       std::uint32_t secondsOfDay)
{
    // Splits the seconds into a clock time, with hours wrapping at 24: 33005 gives 09:10:05.
    const tracefile::RecordStamp stamp{sequence, static_cast<std::uint8_t>(secondsOfDay / 3600 % 24),
                                       static_cast<std::uint8_t>(secondsOfDay / 60 % 60),
                                       static_cast<std::uint8_t>(secondsOfDay % 60)};
    const auto dataLength = static_cast<std::uint16_t>(event.size() - tracefile::kEventHeaderSize);
    auto record = tracefile::BuildRecordForEvent(event, dataLength, stamp);
    if (!record)
        return false;
    const Bytes bytes = record->Flatten();
    log.insert(log.end(), bytes.begin(), bytes.end());
    return true;
}

Bytes BuildRealisticTraceLog(std::size_t records)
{
    // A fixed creation time instead of the clock keeps the log the same from run to run; tm_mon
    // counts from 0 and tm_year from 1900.
    std::tm created{};
    created.tm_mday = 18;
    created.tm_mon = 11;
    created.tm_year = 126;
    created.tm_hour = 9;
    const tracefile::FileHeader header = tracefile::BuildFileHeader(created);
    Bytes log(header.begin(), header.end());
    // An estimate of the size per record that saves reallocations; the log still grows past it if
    // needed.
    log.reserve(header.size() + records * 48);
    RealisticTrace trace;
    std::uint16_t sequence = 1;
    for (std::size_t i = 0; i < records; ++i) {
        const Bytes event = trace.NextEvent();
        // Four events share each second, so the fifth is stamped 09:00:01. The sequence number has
        // 16 bits and goes from 65535 to 0.
        AppendEventRecord(log, event, sequence++, static_cast<std::uint32_t>(9 * 3600 + i / 4));
    }
    return log;
}

void WriteRealisticTraceLog(const std::filesystem::path& path, std::size_t records)
{
    const Bytes log = BuildRealisticTraceLog(records);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
}

}  // namespace tovik::tracegen
