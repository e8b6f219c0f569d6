/*
 * Follows the state of one ISDN line from its events and lays that state out as fixed-size status
 * and statistics blocks. Observe sets the clock first, passes the event on to the layer 1, frame
 * or counter handling, and recomputes the summary status code last. Frames are sorted by address
 * and control field: TEI management assigns and frees links, other frames move a link's layer 2,
 * and INFORMATION messages move its layer 3. SetLayer1, SetLayer2 and SetLayer3 stamp changes with
 * m_now, so the clock has to be right before they run.
 */
#include "driver/LineModel.h"

#include "driver/FrameBuilder.h"
#include "platform/ByteOrder.h"
#include "protocol/LapdFrame.h"
#include "protocol/Q931Header.h"

#include <algorithm>
#include <optional>

namespace tovik::driver {
namespace lapd = protocol::lapd;
namespace q931 = protocol::q931;
namespace {

// Reported for a link that has no TEI. 127 is the LAPD broadcast value, so it cannot be mistaken
// for an assigned one.
constexpr std::uint8_t kNoTei = 127;

// Timer recovery counts as established: the link is still up, so entering or leaving it must not
// reset layer 3 or lower the line status.
bool IsEstablished(std::uint8_t layer2)
{
    return layer2 == protocol::kL2MultipleFrameEstablished || layer2 == protocol::kL2TimerRecovery;
}

bool IsInformationFrame(std::uint8_t control)
{
    return (control & lapd::kInformationFormatMask) == 0;
}

bool IsSupervisoryFrame(std::uint8_t control)
{
    return (control & lapd::kFrameFormatMask) == lapd::kSupervisoryFormat;
}

bool IsUnnumberedInformation(std::uint8_t control)
{
    // The poll/final bit is masked out first, so a UI frame matches whether or not that bit is
    // set.
    return (control & lapd::kPollFinalIgnoredMask) == lapd::kUnnumberedInformation;
}

// The link's counters: octets and frames each way, and the I frames among them.
void CountFrame(LinkCounters& counters, bool fromTe, std::size_t size, bool information)
{
    // The size is that of the whole frame, address and control octets included. The counters are
    // 32 bits wide and wrap to 0.
    if (fromTe) {
        counters.outOctets += static_cast<std::uint32_t>(size);
        ++counters.outPacketTotal;
        if (information)
            ++counters.outPackets;
    } else {
        counters.inOctets += static_cast<std::uint32_t>(size);
        ++counters.inPacketTotal;
        if (information)
            ++counters.inPackets;
    }
}

// Repeat walks this table to scale a link's traffic. A counter added to LinkCounters must be
// listed here too, or a repeated stretch leaves it behind.
constexpr std::uint32_t LinkCounters::*kLinkCounters[] = {
    &LinkCounters::inOctets,    &LinkCounters::inPackets,      &LinkCounters::inPacketTotal, &LinkCounters::inDiscards,
    &LinkCounters::inErrors,    &LinkCounters::outOctets,      &LinkCounters::outPackets,    &LinkCounters::outPacketTotal,
    &LinkCounters::outDiscards, &LinkCounters::outErrors,
};

struct ElementsSeen {
    bool spid = false;
    bool endpointIdentifier = false;
};

// The information elements of a Q.931 message from at on, as far as the frame holds them.
ElementsSeen SeeElements(const FieldReader& frame, std::size_t at)
{
    ElementsSeen seen;
    while (at < frame.Size()) {
        const std::uint8_t identifier = frame.Octet(at).value_or(0);
        // A single-octet element has no length octet. Reading the next octet as its length would
        // throw the walk out of step.
        if (identifier & q931::kSingleOctetBit) {
            ++at;
            continue;
        }
        // An identifier at the very end of the frame has no length, so the walk stops and keeps
        // what it found before.
        const std::optional<std::uint8_t> length = frame.Octet(at + 1);
        if (!length)
            break;
        // An element counts as soon as its identifier and length are there, even if its contents
        // are cut off. The step below then passes the end of the frame and ends the loop.
        seen.spid = seen.spid || identifier == kIeSpid;
        seen.endpointIdentifier = seen.endpointIdentifier || identifier == kIeEndpointIdentifier;
        at += q931::kElementHeaderSize + *length;
    }
    return seen;
}

}  // namespace

LineModel::LineModel(const LineConfig& config)
    : m_configuredLinks(config.ConfiguredLinks()), m_spidProcedure(config.UsesSpidProcedure())
{
    // Only whether a SPID is configured matters here. SetLayer2 uses it to choose the layer 3
    // state of a link that comes up.
    for (unsigned i = 0; i < protocol::kMaxLinks; ++i)
        m_spidConfigured[i] = !config.terminals[i].spid.empty();
}

void LineModel::Observe(const SimEvent& event)
{
    // The clock moves before the event is handled, because the setters below stamp their changes
    // with m_now.
    m_now = m_clockBase + event.tick;
    switch (event.type) {
    case kInternalInService:
        if (event.history)
            Resume(*event.history, event.tick);
        break;
    case tracefile::kEventLayer1: ObserveLayer1(event); break;
    case tracefile::kEventDChannel: ObserveFrame(event); break;
    case kInternalReceiveError:
    case kInternalReceiveDiscard:
        // The link number in the data counts from 1 and the array from 0. Empty data, 0 or a
        // number above kMaxLinks is ignored.
        if (!event.data.empty() && event.data[0] >= 1 && event.data[0] <= protocol::kMaxLinks) {
            LinkCounters& counters = m_links[event.data[0] - 1].counters;
            ++(event.type == kInternalReceiveError ? counters.inErrors : counters.inDiscards);
        }
        break;
    default: break;
    }
    // Done once, after the event is fully applied, so an event that moves several links gives at
    // most one change of the status code.
    Recompute();
}

// The assignment replaces the whole model, configuration included. The copied change times are on
// the history's clock, so the clock base has to be set to continue it.
void LineModel::Resume(const LineModel& history, std::uint32_t tick)
{
    *this = history;
    // The base is chosen so that base plus tick gives the history's last moment: with history at
    // 360000 and tick 500 it is 359500. The minimum keeps the unsigned subtraction from wrapping:
    // with history at 300 and tick 500 the base is 0 and the time becomes 500.
    m_clockBase = history.m_now - std::min(tick, history.m_now);
    m_now = m_clockBase + tick;
}

// The argument from must be an earlier copy of this same model, with no counters zeroed in
// between, since the growth is taken from the differences.
void LineModel::Repeat(const LineModel& from, unsigned times)
{
    // A counter that went from 100 to 130 and is repeated 3 times becomes 130 + 30 * 3 = 220.
    // Unsigned differences stay right even if the counter wrapped once in between.
    auto grow = [times](std::uint32_t& now, std::uint32_t then) { now += (now - then) * times; };
    grow(m_framesIn, from.m_framesIn);
    grow(m_framesOut, from.m_framesOut);
    // Worked out before m_now is changed below. From 1000 to 1500, repeated 3 times, the shift is
    // 1500 and the clock ends at 3000.
    const std::uint32_t shift = (m_now - from.m_now) * times;
    auto later = [&](std::uint32_t& stamp) {
        // The added repetitions lie before the latest one, so a change within the stretch moves
        // with it: 1200 becomes 2700 in that example, while a change at 900 or at exactly 1000
        // stays.
        if (stamp > from.m_now)
            stamp += shift;
    };
    later(m_lineLastChange);
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        LinkCounters& c = m_links[i].counters;
        const LinkCounters& f = from.m_links[i].counters;
        for (std::uint32_t LinkCounters::*counter : kLinkCounters)
            grow(c.*counter, f.*counter);
        grow(m_links[i].stateChanges, from.m_links[i].stateChanges);
        later(m_links[i].lastChange);
    }
    m_now += shift;
    // The base moves by the same amount as the time, so the event tick the model stands at is
    // unchanged and the next Observe continues without a jump.
    m_clockBase += shift;
}

void LineModel::ObserveLayer1(const SimEvent& event)
{
    // The F state is the last octet needed. Shorter data is ignored as a whole, so the signals are
    // not updated without it.
    if (event.data.size() <= kLayer1OffFState)
        return;
    SetLayer1(event.data[kLayer1OffReceive], event.data[kLayer1OffTransmit], event.data[kLayer1OffFState]);
}

void LineModel::SetLayer1(std::uint8_t receive, std::uint8_t transmit, std::uint8_t fState)
{
    // The signals are stored even when the F state stays the same, but only a new F state stamps
    // the line or touches the links.
    m_receive = receive;
    m_transmit = transmit;
    if (fState == m_fState)
        return;
    m_lineLastChange = m_now;
    if (fState == kFStateActivated) {
        ++m_activations;
    } else if (m_fState == kFStateActivated) {
        // Losing layer 1 takes the data links down; the TEIs stay assigned.
        for (LinkView& link : m_links) {
            // This relies on the layer 2 codes being ordered, with the states of a link in use
            // above kL2TeiAssigned. Links without a TEI keep their state, a pending request
            // included.
            if (link.tei >= 0 && link.layer2 > protocol::kL2TeiAssigned)
                SetLayer2(link, protocol::kL2TeiAssigned);
        }
    }
    // Stored last, because the tests above compare the new state with the old one.
    m_fState = fState;
}

// Returns null if no configured link has the TEI and none may or can be adopted. With adopt set,
// the call can change the model.
LinkView* LineModel::LinkForTei(int tei, bool adopt)
{
    for (unsigned i = 0; i < m_configuredLinks; ++i)
        if (m_links[i].tei == tei)
            return &m_links[i];
    if (!adopt)
        return nullptr;
    // A TEI the model has not seen assigned (a log that starts in the middle): take it as the next link's.
    for (unsigned i = 0; i < m_configuredLinks; ++i) {
        // A link with a pending request is passed over: its TEI is still to come in the answer
        // that carries its reference number.
        if (m_links[i].tei < 0 && m_links[i].referenceNumber < 0) {
            m_links[i].tei = tei;
            SetLayer2(m_links[i], protocol::kL2TeiAssigned);
            return &m_links[i];
        }
    }
    return nullptr;
}

void LineModel::ObserveFrame(const SimEvent& event)
{
    const FieldReader frame(event.data);
    const bool fromTe = event.FromTe();
    // Counted before the frame is checked, so the line totals also hold short frames and frames
    // that belong to no link.
    ++(fromTe ? m_framesOut : m_framesIn);
    // A frame on the D channel means layer 1 is active, whether or not its activation was seen
    // (a log recorded without layer-1 events, or one that starts late).
    if (m_fState != kFStateActivated)
        SetLayer1(protocol::kReceiveInfo4, protocol::kTransmitInfo3, kFStateActivated);
    const std::optional<std::uint8_t> address0 = frame.Octet(lapd::kAddressOctet0);
    const std::optional<std::uint8_t> address1 = frame.Octet(lapd::kAddressOctet1);
    const std::optional<std::uint8_t> control = frame.Octet(lapd::kControlOctet);
    // An octet beyond the end of the frame reads as empty. Without both address octets and a
    // control octet the frame cannot be given to a link.
    if (!address0 || !address1 || !control)
        return;
    // The shifts drop the low bits of the address octets, which hold the extension bits and, in
    // the first octet, the C/R bit.
    const unsigned sapi = *address0 >> lapd::kSapiShift;
    const unsigned tei = *address1 >> lapd::kTeiShift;
    if (sapi == kSapiManagement && tei == kTeiBroadcast) {
        ObserveTeiManagement(fromTe, frame);
        return;
    }
    // A broadcast belongs to no single link, so it enters no link's counters. Each configured link
    // still gets to see its layer 3 message.
    if (tei == kTeiBroadcast) {
        if (sapi == kSapiCallControl && IsUnnumberedInformation(*control))
            for (unsigned i = 0; i < m_configuredLinks; ++i)
                ObserveLayer3(m_links[i], fromTe, frame, lapd::kUnnumberedLayer3Offset);
        return;
    }
    // Only call control frames may adopt a link. A frame of another SAPI with an unknown TEI is
    // left out of the link view.
    LinkView* link = LinkForTei(static_cast<int>(tei), sapi == kSapiCallControl);
    if (!link)
        return;
    CountFrame(link->counters, fromTe, frame.Size(), IsInformationFrame(*control));
    if (IsInformationFrame(*control)) {
        ObserveInformationFrame(*link, fromTe, frame);
    } else if (IsSupervisoryFrame(*control)) {
        // The C/R bit is 1 in the network side's commands and 0 in the terminal side's.
        const bool command = ((*address0 & lapd::kCommandResponseBit) != 0) != fromTe;
        // In supervisory frames the poll/final bit is in the second control octet. If that octet
        // is missing, the bit counts as 0.
        const std::optional<std::uint8_t> second = frame.Octet(lapd::kSecondControlOctet);
        ObserveSupervisoryFrame(*link, fromTe, command, second && (*second & lapd::kSequencePollFinalBit) != 0);
    } else {
        ObserveUnnumberedFrame(*link, fromTe, frame, *control);
    }
}

void LineModel::ObserveInformationFrame(LinkView& link, bool fromTe, const FieldReader& frame)
{
    if (!IsEstablished(link.layer2))
        SetLayer2(link, protocol::kL2MultipleFrameEstablished);
    ObserveLayer3(link, fromTe, frame, lapd::kInformationLayer3Offset);
}

// A poll from the terminal side starts timer recovery; the network side's final answer ends it.
void LineModel::ObserveSupervisoryFrame(LinkView& link, bool fromTe, bool command, bool pollFinal)
{
    // The last branch takes a supervisory frame as proof that the link is up. A terminal's poll on
    // a link not yet known to be up therefore only makes it established, and the next such poll
    // starts timer recovery.
    if (command && pollFinal && fromTe && link.layer2 == protocol::kL2MultipleFrameEstablished)
        SetLayer2(link, protocol::kL2TimerRecovery);
    else if (!command && pollFinal && !fromTe && link.layer2 == protocol::kL2TimerRecovery)
        SetLayer2(link, protocol::kL2MultipleFrameEstablished);
    else if (!IsEstablished(link.layer2))
        SetLayer2(link, protocol::kL2MultipleFrameEstablished);
}

void LineModel::ObserveUnnumberedFrame(LinkView& link, bool fromTe, const FieldReader& frame, std::uint8_t control)
{
    switch (static_cast<UnnumberedType>(control & lapd::kPollFinalIgnoredMask)) {
    // A SABME on a link that is up takes it down first, which resets layer 3. The UA that follows
    // brings it up again.
    case UnnumberedType::SABME: SetLayer2(link, protocol::kL2AwaitingEstablishment); break;
    case UnnumberedType::DISC: SetLayer2(link, protocol::kL2AwaitingRelease); break;
    // A UA does not say what it answers, so the waiting state decides: after SABME the link is up,
    // after DISC it is released but keeps its TEI. In other states it changes nothing.
    case UnnumberedType::UA:
        if (link.layer2 == protocol::kL2AwaitingEstablishment)
            SetLayer2(link, protocol::kL2MultipleFrameEstablished);
        else if (link.layer2 == protocol::kL2AwaitingRelease)
            SetLayer2(link, protocol::kL2TeiAssigned);
        break;
    // DM tells that the sender is disconnected. It ends a setup, a release or an established link
    // alike, and the TEI stays assigned.
    case UnnumberedType::DM:
        if (link.layer2 == protocol::kL2AwaitingEstablishment || link.layer2 == protocol::kL2AwaitingRelease ||
            IsEstablished(link.layer2))
            SetLayer2(link, protocol::kL2TeiAssigned);
        break;
    case UnnumberedType::UI: ObserveLayer3(link, fromTe, frame, lapd::kUnnumberedLayer3Offset); break;
    default: break;
    }
}

void LineModel::ObserveTeiManagement(bool fromTe, const FieldReader& frame)
{
    const std::optional<std::uint8_t> control = frame.Octet(lapd::kControlOctet);
    // An empty octet compares unequal to the management entity, so this test also turns away a
    // frame that lacks it. After it, the fallback values of 0 below are a formality.
    if (frame.Size() < lapd::kTeiManagementFrameSize || !control || !IsUnnumberedInformation(*control) ||
        frame.Octet(lapd::kManagementEntityOctet) != lapd::kManagementEntity)
        return;
    // The reference number ties the answer to its request, because the terminal has no TEI of its
    // own to be addressed by yet.
    const int ri = frame.Octet(lapd::kTeiReferenceHighOctet).value_or(0) * lapd::kTeiReferenceHighFactor +
                   frame.Octet(lapd::kTeiReferenceLowOctet).value_or(0);
    const int ai = frame.Octet(lapd::kTeiActionOctet).value_or(0) >> lapd::kTeiActionShift;
    switch (static_cast<TeiMessage>(frame.Octet(lapd::kTeiMessageTypeOctet).value_or(0))) {
    case TeiMessage::Request:
        if (!fromTe)
            return;
        // The whole list is searched for the same pending number before a free link is taken.
        // Otherwise a repeat would occupy a second link.
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            LinkView& link = m_links[i];
            if (link.referenceNumber == ri && link.tei < 0)
                return;  // a repeated request
        }
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            LinkView& link = m_links[i];
            // Free means neither a TEI nor a pending request. Taking the first free link is what
            // gives the links their order; if none is free, the request is ignored.
            if (link.tei < 0 && link.referenceNumber < 0) {
                link.referenceNumber = ri;
                SetLayer2(link, protocol::kL2AssignAwaitingTei);
                return;
            }
        }
        break;
    case TeiMessage::Assigned:
        if (fromTe)
            return;
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            LinkView& link = m_links[i];
            // For example, a request with reference 4660 waits on link 1. The answer with 4660 and
            // action value 64 gives that link TEI 64 and clears the reference, so a repeated
            // answer finds nothing to change.
            if (link.referenceNumber == ri && link.tei < 0) {
                link.tei = ai;
                link.referenceNumber = -1;
                SetLayer2(link, protocol::kL2TeiAssigned);
                return;
            }
        }
        break;
    case TeiMessage::Denied:
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            LinkView& link = m_links[i];
            if (link.referenceNumber == ri && link.tei < 0) {
                // Clearing the reference makes the link free again for the next request.
                link.referenceNumber = -1;
                SetLayer2(link, protocol::kL2TeiUnassigned);
            }
        }
        break;
    case TeiMessage::Remove:
        if (fromTe)
            return;
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            LinkView& link = m_links[i];
            // An action value of 64 removes only the link with TEI 64, while kTeiActionAny removes
            // every assigned one. Links that still wait for a TEI are not touched.
            if (link.tei >= 0 && (ai == kTeiActionAny || link.tei == ai)) {
                link.tei = -1;
                SetLayer2(link, protocol::kL2TeiUnassigned);
            }
        }
        break;
    default: break;
    }
}

void LineModel::ObserveLayer3(LinkView& link, bool fromTe, const FieldReader& frame, std::size_t offset)
{
    if (!frame.Holds(offset, q931::kHeaderOctetsBesideCallRef) ||
        frame.Octet(offset + q931::kProtocolOctet) != q931::kProtocolQ931)
        return;
    // The call reference has a variable length, and the message type follows it. A length of 0
    // puts the type directly after the length octet, and each octet of reference moves it on by
    // one.
    const std::size_t refLength =
        frame.Octet(offset + q931::kCallRefLengthOctet).value_or(0) & q931::kCallRefLengthMask;
    const std::size_t typeAt = offset + q931::kCallRefOctet + refLength;
    const std::optional<std::uint8_t> type = frame.Octet(typeAt);
    // Both SPIDs and endpoint identifiers are looked for in INFORMATION messages only, so other
    // call control messages leave layer 3 as it is.
    if (!type || (*type & q931::kMessageTypeMask) != static_cast<std::uint8_t>(MessageType::Information))
        return;
    const ElementsSeen seen = SeeElements(frame, typeAt + 1);
    // The first SPID makes the link pending and another one while pending makes it retrying. The
    // network's endpoint identifier completes the procedure, but only for a link with a TEI, since
    // a broadcast is shown to links without one as well.
    if (fromTe && seen.spid)
        SetLayer3(link, link.layer3 == protocol::kL3InitPending ? protocol::kL3InitRetrying : protocol::kL3InitPending);
    else if (!fromTe && seen.endpointIdentifier && link.tei >= 0)
        SetLayer3(link, protocol::kL3Active);
}

// Setting the state a link already has is no change: neither its time nor its change count moves.
void LineModel::SetLayer2(LinkView& link, std::uint8_t state)
{
    if (link.layer2 == state)
        return;
    // Taken before the state is overwritten, since layer 3 follows only when the link crosses
    // between established and not established.
    bool wasEstablished = IsEstablished(link.layer2);
    link.layer2 = state;
    link.lastChange = m_now;
    ++link.stateChanges;
    // The index comes from the link's address, so the reference must be to an element of m_links
    // and not to a copy.
    unsigned index = static_cast<unsigned>(&link - m_links.data());
    // Without the SPID procedure layer 3 is active at once, so coming up counts as two state
    // changes, one for each layer. With it, a link without a SPID stays uninitialized, and one
    // with a SPID keeps its layer 3 state until the SPID is seen.
    if (IsEstablished(state) && !wasEstablished) {
        if (!m_spidProcedure)
            SetLayer3(link, protocol::kL3Active);
        else if (!m_spidConfigured[index])
            SetLayer3(link, protocol::kL3NotInitialized);
    } else if (!IsEstablished(state) && wasEstablished) {
        SetLayer3(link, protocol::kL3Inactive);
    }
}

void LineModel::SetLayer3(LinkView& link, std::uint8_t state)
{
    if (link.layer3 == state)
        return;
    link.layer3 = state;
    link.lastChange = m_now;
    ++link.stateChanges;
}

// The line is only as far as its slowest configured link. With one link active at layer 3 and the
// other just established, the code is kLineLayer2Active; if the other has only a TEI, it is
// kLineLayer1Active.
void LineModel::Recompute()
{
    std::uint8_t code = protocol::kLineLayer1Inactive;
    if (m_fState == kFStateActivated) {
        bool allLayer2 = true;
        bool allLayer3 = true;
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            allLayer2 = allLayer2 && IsEstablished(m_links[i].layer2);
            allLayer3 = allLayer3 && IsEstablished(m_links[i].layer2) && m_links[i].layer3 == protocol::kL3Active;
        }
        // The highest level is tested first, because a line with layer 3 active on its links meets
        // the layer 2 condition too.
        code = allLayer3 ? protocol::kLineLayer3Active : allLayer2 ? protocol::kLineLayer2Active : protocol::kLineLayer1Active;
    }
    if (code != m_statusCode) {
        m_statusCode = code;
        m_lineLastChange = m_now;
    }
}

std::array<std::uint8_t, protocol::kLineStatusMinSize> LineModel::LineStatusBlock() const
{
    std::array<std::uint8_t, protocol::kLineStatusMinSize> block{};
    block[protocol::kLineStatusOffCode] = m_statusCode;
    block[protocol::kLineStatusOffFState] = m_fState;
    block[protocol::kLineStatusOffLinks] = static_cast<std::uint8_t>(m_configuredLinks);
    block[protocol::kLineStatusOffReceive] = m_receive;
    block[protocol::kLineStatusOffTransmit] = m_transmit;
    return block;
}

// Link numbers count from 1 up to kMaxLinks. The number is not checked here, so the caller must
// keep to that range.
std::array<std::uint8_t, protocol::kLinkStatusMinSize> LineModel::LinkStatusBlock(unsigned link) const
{
    const LinkView& view = Link(link);
    std::array<std::uint8_t, protocol::kLinkStatusMinSize> block{};
    block[protocol::kLinkStatusOffLink] = static_cast<std::uint8_t>(link);
    block[protocol::kLinkStatusOffTei] = static_cast<std::uint8_t>(view.tei >= 0 ? view.tei : kNoTei);
    block[protocol::kLinkStatusOffLayer2] = view.layer2;
    block[protocol::kLinkStatusOffLayer3] = view.layer3;
    return block;
}

std::array<std::uint8_t, protocol::kLineStatsSize> LineModel::LineStatisticsBlock() const
{
    // The block starts out as zeros, so octets without a value below are reported as 0. Numbers
    // are written in little-endian order.
    std::array<std::uint8_t, protocol::kLineStatsSize> block{};
    WriteLe32(block.data() + protocol::kLineStatsOffFramesIn, m_framesIn);
    WriteLe32(block.data() + protocol::kLineStatsOffFramesOut, m_framesOut);
    WriteLe32(block.data() + protocol::kLineStatsOffFirstValue, m_activations);
    WriteLe32(block.data() + protocol::kLineStatsOffLastChange, m_lineLastChange);
    block[protocol::kLineStatsOffType] = protocol::kLineTypeST;
    return block;
}

std::array<std::uint8_t, protocol::kLinkStatsSize> LineModel::LinkStatisticsBlock(unsigned link) const
{
    const LinkView& view = Link(link);
    const LinkCounters& c = view.counters;
    std::array<std::uint8_t, protocol::kLinkStatsSize> block{};
    std::uint8_t* p = block.data();
    auto status = LinkStatusBlock(link);
    // The statistics begin with the same octets as the link's status block, so both report the
    // same TEI and states.
    std::copy(status.begin(), status.end(), p + protocol::kLinkStatsOffHeader);
    WriteLe32(p + protocol::kLinkStatsOffFirstValue, view.stateChanges);
    WriteLe32(p + protocol::kLinkStatsOffLastChange, view.lastChange);
    WriteLe32(p + protocol::kLinkStatsOffMtu, kMtu);
    WriteLe32(p + protocol::kLinkStatsOffInOctets, c.inOctets);
    WriteLe32(p + protocol::kLinkStatsOffInPackets, c.inPackets);
    WriteLe32(p + protocol::kLinkStatsOffInPacketTotal, c.inPacketTotal);
    WriteLe32(p + protocol::kLinkStatsOffInDiscards, c.inDiscards);
    WriteLe32(p + protocol::kLinkStatsOffInErrors, c.inErrors);
    WriteLe32(p + protocol::kLinkStatsOffOutOctets, c.outOctets);
    WriteLe32(p + protocol::kLinkStatsOffOutPackets, c.outPackets);
    WriteLe32(p + protocol::kLinkStatsOffOutPacketTotal, c.outPacketTotal);
    WriteLe32(p + protocol::kLinkStatsOffOutDiscards, c.outDiscards);
    WriteLe32(p + protocol::kLinkStatsOffOutErrors, c.outErrors);
    p[protocol::kLinkStatsOffType] = protocol::kLinkTypeLapd;
    return block;
}

// Only the counts are cleared. The state of the line and the time of its last change stay, as
// zeroing is not an event on the line.
void LineModel::ZeroLineStatistics()
{
    m_framesIn = 0;
    m_framesOut = 0;
    m_activations = 0;
}

// The TEI, the layer states and the last change stay, so the link goes on as before with its
// counts at 0.
void LineModel::ZeroLinkStatistics(unsigned link)
{
    m_links[link - 1].counters = LinkCounters{};
    m_links[link - 1].stateChanges = 0;
}

}  // namespace tovik::driver
