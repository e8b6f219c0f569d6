#include "driver/LineModel.h"

#include "driver/FrameBuilder.h"
#include "platform/ByteOrder.h"

namespace tovik::driver {
namespace {

constexpr std::uint8_t kFStateActivated = 7;
constexpr std::uint8_t kNoTei = 127;

bool IsEstablished(std::uint8_t layer2)
{
    return layer2 == protocol::kL2MultipleFrameEstablished || layer2 == protocol::kL2TimerRecovery;
}

}  // namespace

LineModel::LineModel(const LineConfig& config)
    : m_configuredLinks(config.ConfiguredLinks()), m_spidProcedure(config.UsesSpidProcedure())
{
    for (unsigned i = 0; i < kMaxLinks; ++i)
        m_spidConfigured[i] = !config.terminals[i].spid.empty();
}

void LineModel::Observe(const SimEvent& event)
{
    m_now = event.tick;
    switch (event.type) {
    case tracefile::kEventLayer1: ObserveLayer1(event); break;
    case tracefile::kEventDChannel: ObserveFrame(event); break;
    case kInternalReceiveError:
    case kInternalReceiveDiscard:
        if (!event.data.empty() && event.data[0] >= 1 && event.data[0] <= kMaxLinks) {
            LinkCounters& counters = m_links[event.data[0] - 1].counters;
            ++(event.type == kInternalReceiveError ? counters.inErrors : counters.inDiscards);
        }
        break;
    default: break;
    }
    Recompute();
}

void LineModel::ObserveLayer1(const SimEvent& event)
{
    if (event.data.size() <= kLayer1OffFState)
        return;
    m_receive = event.data[kLayer1OffReceive];
    m_transmit = event.data[kLayer1OffTransmit];
    std::uint8_t fState = event.data[kLayer1OffFState];
    if (fState == m_fState)
        return;
    m_lineLastChange = m_now;
    if (fState == kFStateActivated) {
        ++m_activations;
    } else if (m_fState == kFStateActivated) {
        // Losing layer 1 takes the data links down; the TEIs stay assigned.
        for (LinkView& link : m_links) {
            if (link.tei >= 0 && link.layer2 > protocol::kL2TeiAssigned)
                SetLayer2(link, protocol::kL2TeiAssigned);
        }
    }
    m_fState = fState;
}

LinkView* LineModel::LinkForTei(int tei, bool adopt)
{
    for (unsigned i = 0; i < m_configuredLinks; ++i)
        if (m_links[i].tei == tei)
            return &m_links[i];
    if (!adopt)
        return nullptr;
    // A TEI the model has not seen assigned (a log that starts in the middle): take it as the next link's.
    for (unsigned i = 0; i < m_configuredLinks; ++i) {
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
    const std::uint8_t* f = event.data.data();
    std::size_t size = event.data.size();
    bool fromTe = event.FromTe();
    ++(fromTe ? m_framesOut : m_framesIn);
    if (size < 3)
        return;
    int sapi = f[0] >> 2;
    bool cr = (f[0] & 0x02) != 0;
    bool command = fromTe ? !cr : cr;
    int tei = f[1] >> 1;
    std::uint8_t control = f[2];

    if (sapi == kSapiManagement && tei == kTeiBroadcast) {
        ObserveTeiManagement(fromTe, f, size);
        return;
    }
    if (tei == kTeiBroadcast) {
        if (sapi == kSapiCallControl && (control & 0xEF) == 0x03)
            for (unsigned i = 0; i < m_configuredLinks; ++i)
                ObserveLayer3(m_links[i], fromTe, f, size, 3);
        return;
    }
    LinkView* link = LinkForTei(tei, sapi == kSapiCallControl);
    if (!link)
        return;

    LinkCounters& c = link->counters;
    bool information = (control & 0x01) == 0;
    if (fromTe) {
        c.outOctets += static_cast<std::uint32_t>(size);
        ++c.outPacketTotal;
        if (information)
            ++c.outPackets;
    } else {
        c.inOctets += static_cast<std::uint32_t>(size);
        ++c.inPacketTotal;
        if (information)
            ++c.inPackets;
    }

    if (information) {
        if (!IsEstablished(link->layer2))
            SetLayer2(*link, protocol::kL2MultipleFrameEstablished);
        ObserveLayer3(*link, fromTe, f, size, 4);
        return;
    }
    bool pollFinal = size > 3 && (f[3] & 0x01) != 0;
    if ((control & 0x03) == 0x01) {
        if (command && pollFinal && fromTe && link->layer2 == protocol::kL2MultipleFrameEstablished)
            SetLayer2(*link, protocol::kL2TimerRecovery);
        else if (!command && pollFinal && !fromTe && link->layer2 == protocol::kL2TimerRecovery)
            SetLayer2(*link, protocol::kL2MultipleFrameEstablished);
        else if (!IsEstablished(link->layer2))
            SetLayer2(*link, protocol::kL2MultipleFrameEstablished);
        return;
    }
    switch (static_cast<UnnumberedType>(control & 0xEF)) {
    case UnnumberedType::SABME: SetLayer2(*link, protocol::kL2AwaitingEstablishment); break;
    case UnnumberedType::DISC: SetLayer2(*link, protocol::kL2AwaitingRelease); break;
    case UnnumberedType::UA:
        if (link->layer2 == protocol::kL2AwaitingEstablishment)
            SetLayer2(*link, protocol::kL2MultipleFrameEstablished);
        else if (link->layer2 == protocol::kL2AwaitingRelease)
            SetLayer2(*link, protocol::kL2TeiAssigned);
        break;
    case UnnumberedType::DM:
        if (link->layer2 == protocol::kL2AwaitingEstablishment || link->layer2 == protocol::kL2AwaitingRelease ||
            IsEstablished(link->layer2))
            SetLayer2(*link, protocol::kL2TeiAssigned);
        break;
    case UnnumberedType::UI: ObserveLayer3(*link, fromTe, f, size, 3); break;
    default: break;
    }
}

void LineModel::ObserveTeiManagement(bool fromTe, const std::uint8_t* f, std::size_t size)
{
    if (size < 8 || (f[2] & 0xEF) != 0x03 || f[3] != kTeiManagementEntity)
        return;
    int ri = f[4] * 256 + f[5];
    int ai = f[7] >> 1;
    switch (static_cast<TeiMessage>(f[6])) {
    case TeiMessage::Request:
        if (!fromTe)
            return;
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            LinkView& link = m_links[i];
            if (link.referenceNumber == ri && link.tei < 0)
                return;  // a repeated request
        }
        for (unsigned i = 0; i < m_configuredLinks; ++i) {
            LinkView& link = m_links[i];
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
            if (link.tei >= 0 && (ai == kTeiActionAny || link.tei == ai)) {
                link.tei = -1;
                SetLayer2(link, protocol::kL2TeiUnassigned);
            }
        }
        break;
    default: break;
    }
}

void LineModel::ObserveLayer3(LinkView& link, bool fromTe, const std::uint8_t* f, std::size_t size,
                              std::size_t offset)
{
    if (size < offset + 3 || f[offset] != kProtocolQ931)
        return;
    std::size_t refLength = f[offset + 1] & 0x0F;
    std::size_t typeAt = offset + 2 + refLength;
    if (typeAt >= size || (f[typeAt] & 0x7F) != static_cast<std::uint8_t>(MessageType::Information))
        return;
    bool hasSpid = false;
    bool hasEndpoint = false;
    for (std::size_t at = typeAt + 1; at < size;) {
        std::uint8_t id = f[at];
        if (id & 0x80) {
            ++at;
            continue;
        }
        if (at + 1 >= size)
            break;
        hasSpid = hasSpid || id == kIeSpid;
        hasEndpoint = hasEndpoint || id == kIeEndpointIdentifier;
        at += 2 + f[at + 1];
    }
    if (fromTe && hasSpid)
        SetLayer3(link, link.layer3 == protocol::kL3InitPending ? protocol::kL3InitRetrying : protocol::kL3InitPending);
    else if (!fromTe && hasEndpoint && link.tei >= 0)
        SetLayer3(link, protocol::kL3Active);
}

void LineModel::SetLayer2(LinkView& link, std::uint8_t state)
{
    if (link.layer2 == state)
        return;
    bool wasEstablished = IsEstablished(link.layer2);
    link.layer2 = state;
    link.lastChange = m_now;
    ++link.stateChanges;
    unsigned index = static_cast<unsigned>(&link - m_links.data());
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
    block[1] = m_fState;
    block[2] = static_cast<std::uint8_t>(m_configuredLinks);
    block[protocol::kLineStatusOffReceive] = m_receive;
    block[protocol::kLineStatusOffTransmit] = m_transmit;
    return block;
}

std::array<std::uint8_t, protocol::kLinkStatusMinSize> LineModel::LinkStatusBlock(unsigned link) const
{
    const LinkView& view = Link(link);
    std::array<std::uint8_t, protocol::kLinkStatusMinSize> block{};
    block[0] = static_cast<std::uint8_t>(link);
    block[1] = static_cast<std::uint8_t>(view.tei >= 0 ? view.tei : kNoTei);
    block[protocol::kLinkStatusOffLayer2] = view.layer2;
    block[protocol::kLinkStatusOffLayer3] = view.layer3;
    return block;
}

std::array<std::uint8_t, protocol::kLineStatsSize> LineModel::LineStatisticsBlock() const
{
    std::array<std::uint8_t, protocol::kLineStatsSize> block{};
    WriteLe32(block.data() + protocol::kLineStatsOffHeader, m_framesIn);
    WriteLe32(block.data() + protocol::kLineStatsOffHeader + 4, m_framesOut);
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

void LineModel::ZeroLineStatistics()
{
    m_framesIn = 0;
    m_framesOut = 0;
    m_activations = 0;
}

void LineModel::ZeroLinkStatistics(unsigned link)
{
    m_links[link - 1].counters = LinkCounters{};
    m_links[link - 1].stateChanges = 0;
}

}  // namespace tovik::driver
