#pragma once
// The adapter's view of its line: layer 1, the data links of its logical terminals, and the
// counters it keeps. It learns everything by watching the events of the line (the same events
// the trace shows), so a generated scenario and a replayed log move it alike.
//
// Link n (1 or 2) is the terminal whose TEI was asked for n-th. Frames from the TE side are the
// adapter's out direction. A line found in service starts from the state its history left
// (kInternalInService): the times of last change are then the adapter's up time, which began
// before the event clock did.

#include "driver/DriverConfig.h"
#include "driver/SimEvent.h"
#include "platform/FieldReader.h"
#include "protocol/TavProtocol.h"

#include <array>
#include <cstdint>

namespace tovik::driver {

struct LinkCounters {
    std::uint32_t inOctets = 0;
    std::uint32_t inPackets = 0;      // I frames received
    std::uint32_t inPacketTotal = 0;  // all frames received
    std::uint32_t inDiscards = 0;
    std::uint32_t inErrors = 0;
    std::uint32_t outOctets = 0;
    std::uint32_t outPackets = 0;
    std::uint32_t outPacketTotal = 0;
    std::uint32_t outDiscards = 0;
    std::uint32_t outErrors = 0;
};

struct LinkView {
    int tei = -1;
    int referenceNumber = -1;  // Ri of a pending identity request
    std::uint8_t layer2 = protocol::kL2TeiUnassigned;
    std::uint8_t layer3 = protocol::kL3Inactive;
    std::uint32_t lastChange = 0;
    std::uint32_t stateChanges = 0;
    LinkCounters counters;
};

class LineModel {
public:
    static constexpr std::uint32_t kMtu = 260;  // N201 of SAPI 0

    explicit LineModel(const LineConfig& config);

    void Observe(const SimEvent& event);
    // The adapter's clock moved on (for its up time).
    void SetTime(std::uint32_t tick) { m_now = m_clockBase + tick; }
    // The adapter's up time in hundredths of a second: the event clock, plus the hours of service
    // an in-service history brought.
    std::uint32_t UpTime() const { return m_now; }

    std::uint8_t LineStatusCode() const { return m_statusCode; }
    std::uint8_t FState() const { return m_fState; }
    const LinkView& Link(unsigned link) const { return m_links[link - 1]; }
    unsigned ConfiguredLinks() const { return m_configuredLinks; }

    std::array<std::uint8_t, protocol::kLineStatusMinSize> LineStatusBlock() const;
    std::array<std::uint8_t, protocol::kLinkStatusMinSize> LinkStatusBlock(unsigned link) const;
    std::array<std::uint8_t, protocol::kLineStatsSize> LineStatisticsBlock() const;
    std::array<std::uint8_t, protocol::kLinkStatsSize> LinkStatisticsBlock(unsigned link) const;

    void ZeroLineStatistics();
    void ZeroLinkStatistics(unsigned link);

    // The traffic between from (this model at an earlier moment) and now happened times more, before
    // now: the counters grow by it times over and the clock by as long; what changed before from
    // keeps its time.
    void Repeat(const LineModel& from, unsigned times);

private:
    // Takes over the state and counters of the line's history; its last moment is event time tick.
    void Resume(const LineModel& history, std::uint32_t tick);
    void ObserveLayer1(const SimEvent& event);
    void SetLayer1(std::uint8_t receive, std::uint8_t transmit, std::uint8_t fState);
    void ObserveFrame(const SimEvent& event);
    void ObserveInformationFrame(LinkView& link, bool fromTe, const FieldReader& frame);
    void ObserveSupervisoryFrame(LinkView& link, bool fromTe, bool command, bool pollFinal);
    void ObserveUnnumberedFrame(LinkView& link, bool fromTe, const FieldReader& frame, std::uint8_t control);
    void ObserveTeiManagement(bool fromTe, const FieldReader& frame);
    // The Q.931 message from offset on: a terminal's SPID and the network's endpoint identifier.
    void ObserveLayer3(LinkView& link, bool fromTe, const FieldReader& frame, std::size_t offset);
    LinkView* LinkForTei(int tei, bool adopt);
    void SetLayer2(LinkView& link, std::uint8_t state);
    void SetLayer3(LinkView& link, std::uint8_t state);
    void Recompute();

    unsigned m_configuredLinks;
    bool m_spidProcedure;
    std::array<bool, protocol::kMaxLinks> m_spidConfigured{};
    std::uint32_t m_now = 0;        // up time
    std::uint32_t m_clockBase = 0;  // up time at event time 0

    std::uint8_t m_fState = kFStateDeactivated;
    std::uint8_t m_receive = protocol::kReceiveInfo0;
    std::uint8_t m_transmit = protocol::kTransmitInfo0;
    std::uint8_t m_statusCode = protocol::kLineLayer1Inactive;
    std::uint32_t m_lineLastChange = 0;

    // Line counters: D-channel frames each way, layer 1 activations.
    std::uint32_t m_framesIn = 0;
    std::uint32_t m_framesOut = 0;
    std::uint32_t m_activations = 0;

    std::array<LinkView, protocol::kMaxLinks> m_links{};
};

}  // namespace tovik::driver
