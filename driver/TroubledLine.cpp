// The "Troubled" scenario: once both terminals have layer 3 up, one fixed script of the troubles a
// technician looks for, the same whatever the seed:
//
//   +5 s    a busy callee: terminal 0 calls 2125550147, the network answers DISCONNECT, cause 17
//   +15 s   an offered call no terminal answers within T303: the network offers it again after
//           4 s, terminal 1 rings 2 s later, nobody answers, the network clears with cause 19
//   +45 s   a data call the network rejects: RELEASE COMPLETE, cause 58
//   +55 s   terminal 0 sets up its data link again while it is up (SABME, UA)
//   +60 s   an answered call of terminal 0 whose INFORMATION the network does not take: the I frame
//           is sent again after T200 with the same N(S); the network clears the call after 20 s
//   +95 s   the network removes terminal 1's TEI; the terminal asks for a new one
//   +115 s  layer 1 is lost for 1.5 s; the data links come up again
//   +135 s  an answered call of terminal 1 that the user clears after 10 s
//
// Times are from the moment the second terminal's layer 3 is up (its SPID accepted).
#include "driver/TrafficScenario.h"

#include "platform/TextFormat.h"

namespace tovik::driver {
namespace {

constexpr const char* kBusyCallee = "2125550147";
constexpr const char* kUnansweredCaller = "3125550199";
constexpr const char* kRejectedCallee = "6175550186";
constexpr const char* kAnsweredCaller = "4155550123";
constexpr const char* kAnsweredCallee = "2065550172";

constexpr std::uint8_t kCauseBearerCapabilityNotAvailable = 58;
constexpr std::uint8_t kFStateLostFraming = 8;

constexpr std::uint32_t kT200 = 1 * kTicksPerSecond;
constexpr std::uint32_t kT303 = 4 * kTicksPerSecond;

}  // namespace

void TrafficScenario::StartTroubles()
{
    if (m_troublesStarted)
        return;
    m_troublesStarted = true;
    const unsigned first = 0;
    const unsigned second = m_terminalCount > 1 ? 1 : 0;
    auto always = [] { return true; };
    Play(std::make_shared<const Script>(Script{
        always,
        {
            {5 * kTicksPerSecond, 5 * kTicksPerSecond, [this, first] { BusyCallee(first); }},
            {10 * kTicksPerSecond, 10 * kTicksPerSecond, [this, second] { UnansweredOffer(second); }},
            {30 * kTicksPerSecond, 30 * kTicksPerSecond, [this, second] { RejectedDataCall(second); }},
            {10 * kTicksPerSecond, 10 * kTicksPerSecond, [this, first] { ResetDataLink(first); }},
            {5 * kTicksPerSecond, 5 * kTicksPerSecond, [this, first] { CallWithRetransmission(first); }},
            {35 * kTicksPerSecond, 35 * kTicksPerSecond, [this, second] { RemoveTei(second); }},
            {20 * kTicksPerSecond, 20 * kTicksPerSecond, [this] { LoseLayer1(); }},
            {20 * kTicksPerSecond, 20 * kTicksPerSecond, [this, second] { ClearedAnsweredCall(second); }},
        }}));
}

void TrafficScenario::BusyCallee(unsigned k)
{
    if (!OpenCall(k, true, kBusyCallee))
        return;
    SendI(k, Side::Te, OutgoingSetup(k, BearerCapabilitySpeech()));
    Log(Prefix(k) + platform::FormatText("outgoing call CR %u to %s", unsigned{m_terminals[k].call->callReference},
                                         kBusyCallee));
    auto proceeding = [this, k] { SendCallProceeding(k); };
    auto busy = [this, k] {
        SendI(k, Side::Nt,
              CallMessage(k, Side::Nt, MessageType::Disconnect)
                  .Add(kIeCause, CauseElement(kLocationLocalNetwork, kCauseUserBusy))
                  .Add(kIeSignal, {kSignalBusyToneOn}));
        Log(Prefix(k) + "called party busy");
    };
    auto release = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Release)); };
    auto released = [this, k] {
        SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::ReleaseComplete));
        EndCall(k);
    };
    PlayCall(k, m_terminals[k].call->id, {{10, 10, proceeding}, {150, 150, busy}, {300, 300, release}, {5, 5, released}});
}

void TrafficScenario::UnansweredOffer(unsigned k)
{
    if (!OpenCall(k, false, kUnansweredCaller))
        return;
    const Q931Message setup = IncomingSetup(k);
    auto offer = [this, setup] {
        Frame(Side::Nt, BuildUFrame(Side::Nt, true, kSapiCallControl, kTeiBroadcast, UnnumberedType::UI, false,
                                    setup.Bytes()));
    };
    offer();
    Log(Prefix(k) + platform::FormatText("incoming call CR %u from %s, offered",
                                         unsigned{m_terminals[k].call->callReference}, kUnansweredCaller));
    auto offerAgain = [this, k, offer] {
        offer();
        Log(Prefix(k) + "T303 expired, call offered again");
    };
    auto alerting = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Alerting)); };
    auto givenUp = [this, k] { ClearFrom(k, Side::Nt, kCauseNoAnswer, 10); };
    PlayCall(k, m_terminals[k].call->id, {{kT303, kT303, offerAgain}, {200, 200, alerting}, {2000, 2000, givenUp}});
}

void TrafficScenario::RejectedDataCall(unsigned k)
{
    if (!OpenCall(k, true, kRejectedCallee))
        return;
    SendI(k, Side::Te, OutgoingSetup(k, BearerCapabilityDigital64k()));
    Log(Prefix(k) + platform::FormatText("outgoing data call CR %u to %s",
                                         unsigned{m_terminals[k].call->callReference}, kRejectedCallee));
    auto rejected = [this, k] {
        SendI(k, Side::Nt,
              CallMessage(k, Side::Nt, MessageType::ReleaseComplete)
                  .Add(kIeCause, CauseElement(kLocationLocalNetwork, kCauseBearerCapabilityNotAvailable)));
        Log(Prefix(k) + "call rejected, bearer capability not available");
        EndCall(k);
    };
    PlayCall(k, m_terminals[k].call->id, {{30, 30, rejected}});
}

void TrafficScenario::ResetDataLink(unsigned k)
{
    DataLink& link = m_terminals[k].link;
    if (!link.established)
        return;
    Frame(Side::Te, BuildUFrame(Side::Te, true, kSapiCallControl, link.tei, UnnumberedType::SABME, true));
    Log(Prefix(k) + "data link reset by the terminal");
    At(3, [this, k] {
        DataLink& l = m_terminals[k].link;
        Frame(Side::Nt, BuildUFrame(Side::Nt, false, kSapiCallControl, l.tei, UnnumberedType::UA, true));
        l.vs = {};
        l.vr = {};
        l.ackPending = {};
        l.lastActivity = m_now;
    });
}

void TrafficScenario::CallWithRetransmission(unsigned k)
{
    if (!OpenCall(k, false, kAnsweredCaller))
        return;
    Frame(Side::Nt, BuildUFrame(Side::Nt, true, kSapiCallControl, kTeiBroadcast, UnnumberedType::UI, false,
                                IncomingSetup(k).Bytes()));
    Log(Prefix(k) + platform::FormatText("incoming call CR %u from %s", unsigned{m_terminals[k].call->callReference},
                                         kAnsweredCaller));
    auto alerting = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Alerting)); };
    auto answer = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Connect)); };
    auto connected = [this, k] { SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::ConnectAcknowledge)); };
    // The network does not take the first copy (a damaged frame); T200 runs out and the terminal
    // sends it again with P=1, which the network answers with RR, F=1.
    const auto information =
        std::make_shared<Q931Message>(CallMessage(k, Side::Te, MessageType::Information).Add(kIeKeypad, TextContents("1#")));
    auto lost = [this, k, information] {
        const DataLink& link = m_terminals[k].link;
        const std::size_t te = SideIndex(Side::Te);
        Frame(Side::Te, BuildIFrame(Side::Te, kSapiCallControl, link.tei, link.vs[te], link.vr[te], false,
                                    information->Bytes()));
    };
    auto again = [this, k, information] {
        DataLink& link = m_terminals[k].link;
        const std::size_t te = SideIndex(Side::Te);
        const std::size_t nt = SideIndex(Side::Nt);
        Frame(Side::Te, BuildIFrame(Side::Te, kSapiCallControl, link.tei, link.vs[te], link.vr[te], true,
                                    information->Bytes()));
        link.vs[te] = (link.vs[te] + 1) % 128;
        link.vr[nt] = (link.vr[nt] + 1) % 128;
        Log(Prefix(k) + "T200 expired, I frame sent again");
    };
    auto acknowledged = [this, k] {
        DataLink& link = m_terminals[k].link;
        const std::size_t nt = SideIndex(Side::Nt);
        Frame(Side::Nt, BuildSFrame(Side::Nt, false, kSapiCallControl, link.tei, SupervisoryType::RR, link.vr[nt], true));
        link.ackPending = {};
        link.lastActivity = m_now;
    };
    auto cleared = [this, k] { ClearFrom(k, Side::Nt, kCauseNormalClearing, 10); };
    PlayCall(k, m_terminals[k].call->id,
             {{20, 20, alerting},
              {300, 300, answer},
              {5, 5, connected},
              {800, 800, lost},
              {kT200, kT200, again},
              {2, 2, acknowledged},
              {1093, 1093, cleared}});
}

void TrafficScenario::RemoveTei(unsigned k)
{
    Terminal& t = m_terminals[k];
    if (!t.link.hasTei)
        return;
    Frame(Side::Nt, BuildTeiManagement(Side::Nt, TeiMessage::Remove, 0, t.link.tei));
    Log(Prefix(k) + platform::FormatText("TEI %u removed by the network", unsigned{t.link.tei}));
    t.link.hasTei = false;
    t.link.established = false;
    t.layer3Ready = false;
    At(kTicksPerSecond, [this, k] { RequestTei(k); });
}

void TrafficScenario::LoseLayer1()
{
    Layer1(protocol::kReceiveInfo0, protocol::kTransmitInfo3, kFStateLostFraming);
    Log("L1: signal lost (F8)");
    m_layer1Active = false;
    for (Terminal& t : m_terminals)
        t.link.established = false;
    At(150, [this] {
        Layer1(protocol::kReceiveInfo2, protocol::kTransmitInfo3, kFStateSynchronized);
        At(2, [this] {
            Layer1(protocol::kReceiveInfo4, protocol::kTransmitInfo3, kFStateActivated);
            Log("L1: activated (F7)");
            m_layer1Active = true;
            for (unsigned k = 0; k < m_terminalCount; ++k)
                At(10 + 60 * k, [this, k] { BringUp(k); });
        });
    });
}

void TrafficScenario::ClearedAnsweredCall(unsigned k)
{
    if (!OpenCall(k, true, kAnsweredCallee))
        return;
    SendI(k, Side::Te, OutgoingSetup(k, BearerCapabilitySpeech()));
    Log(Prefix(k) + platform::FormatText("outgoing call CR %u to %s", unsigned{m_terminals[k].call->callReference},
                                         kAnsweredCallee));
    auto proceeding = [this, k] { SendCallProceeding(k); };
    auto ringing = [this, k] {
        SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::Alerting).Add(kIeSignal, {kSignalRingBackOn}));
    };
    auto connect = [this, k] {
        SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::Connect).Add(kIeSignal, {kSignalTonesOff}));
    };
    auto connected = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::ConnectAcknowledge)); };
    auto hangUp = [this, k] { ClearFrom(k, Side::Te, kCauseNormalClearing, 10); };
    PlayCall(k, m_terminals[k].call->id,
             {{10, 10, proceeding}, {150, 150, ringing}, {400, 400, connect}, {5, 5, connected}, {995, 995, hangUp}});
}

}  // namespace tovik::driver
