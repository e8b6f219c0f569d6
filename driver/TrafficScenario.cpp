/*
 * Simulates an ISDN line by running queued actions in time order, each of which may emit events,
 * change the state of a terminal or queue further actions. Peek() advances the clock m_now from
 * action to action until an event is ready, and Pop() removes it. Bring-up leads from layer 1
 * through TEI, data link and SPID to layer 3, after which calls or troubles start, depending on
 * the scenario kind. Queued actions are not cancelled one by one: those that could outlive their
 * purpose check the call, link or timer serial when they run. Delays and choices come from one
 * seeded generator, so adding or moving a draw changes the traffic that follows.
 */
#include "driver/TrafficScenario.h"

#include "platform/TextFormat.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tovik::driver {
namespace {

// Far ends of the simulated calls.
constexpr const char* kRemoteNumbers[] = {"2125550147", "3125550199", "4155550123", "6175550186",
                                          "5551212",    "8005550100", "7035550164", "2065550172"};

// Progress indicator: public network serving the local user, in-band information now available.
constexpr std::uint8_t kProgressInBand[] = {0x82, 0x88};
// Notification indicator: the far end's user suspended or resumed the call.
constexpr std::uint8_t kNotifySuspended = 0x80;
constexpr std::uint8_t kNotifyResumed = 0x81;

}  // namespace

// The terminal count and the generator are initialized from m_options, not from the moved-from
// parameter, so m_options has to be declared before them.
TrafficScenario::TrafficScenario(Options options)
    : m_options(std::move(options)), m_terminalCount(m_options.line.ConfiguredLinks()), m_random(m_options.seed)
{
    for (unsigned k = 0; k < m_terminals.size(); ++k) {
        m_terminals[k].index = k;
        m_terminals[k].tid = static_cast<std::uint8_t>(k + 1);
        // Terminals start their call references 16 apart (1, 17, 33 and so on), which makes their
        // calls easy to tell apart in a log.
        m_terminals[k].nextCallReference = static_cast<std::uint8_t>(1 + 16 * k);
    }
    // At() counts from m_now, so the start tick must be set before the first action is queued.
    m_now = m_options.startTick;
    At(0, [this] { Activate(); });
    if (m_options.kind == ScenarioKind::Calls)
        RunHistory();
}

bool TrafficScenario::CarriesCalls() const
{
    return m_options.kind == ScenarioKind::Calls || m_options.kind == ScenarioKind::BringUp;
}

void TrafficScenario::RunHistory()
{
    // Runs the same queue that Peek() uses, but feeds the events to a line model instead of the
    // driver. What is still queued when it stops, such as the next calls and timers, carries on as
    // live traffic.
    auto history = std::make_shared<LineModel>(m_options.line);
    m_inHistory = true;
    const std::uint32_t end = m_now + std::min(m_options.serviceSeconds, kSampleSeconds) * kTicksPerSecond;
    // A line too busy to fall quiet is found as it is an hour later.
    const std::uint32_t latest = end + kLongestQuietSearch;
    std::optional<LineModel> broughtUp;  // the line at the first quiet moment after its bring-up
    // The sample runs at least to end and then on to the first quiet moment, so that the driver
    // does not find the line in the middle of a call or with a frame unacknowledged. At latest it
    // stops in any case.
    while (!m_queue.empty() && m_now < latest && (m_now < end || !Quiet(*history))) {
        Scheduled next = m_queue.top();
        m_queue.pop();
        m_now = next.tick;
        next.action();
        for (const SimEvent& event : m_out)
            history->Observe(event);
        m_out.clear();
        // Copied once, at the first quiet moment, so that the repeated stretch holds traffic but
        // not the bring-up itself.
        if (!broughtUp && BroughtUp() && Quiet(*history))
            broughtUp = *history;
    }
    // The hours before the moment it is found: the traffic since the bring-up, as often again as
    // they take.
    const std::uint32_t service = m_options.serviceSeconds * kTicksPerSecond;
    if (broughtUp && history->UpTime() < service) {
        const std::uint32_t sampled = history->UpTime() - broughtUp->UpTime();
        // The division rounds up so that the history covers at least the service time. With a
        // service time of 1100, an up time of 400 and the bring-up at 100, sampled is 300 and
        // (1100 - 400 + 299) / 300 gives 3 repeats.
        if (sampled > 0)
            history->Repeat(*broughtUp, (service - history->UpTime() + sampled - 1) / sampled);
    }
    m_inHistory = false;
    // Moves time zero to the moment the line is found. This has to come before Emit(), which
    // subtracts m_base, so the event that hands over the history gets tick 0 and is the first one
    // Peek() returns.
    m_base = m_now;
    SimEvent resumed;
    resumed.type = kInternalInService;
    resumed.history = std::move(history);
    Emit(std::move(resumed));
}

bool TrafficScenario::BroughtUp() const
{
    for (unsigned k = 0; k < m_terminalCount; ++k) {
        const Terminal& t = m_terminals[k];
        // On a line with the SPID procedure, Establish() leaves a terminal without a SPID short of
        // layer 3 for good. Its data link alone must do here, or the line would never count as
        // brought up.
        const bool withoutSpid = m_options.line.UsesSpidProcedure() && m_options.line.terminals[k].spid.empty();
        if (!t.link.established || !(t.layer3Ready || withoutSpid))
            return false;
    }
    return true;
}

bool TrafficScenario::Quiet(const LineModel& history) const
{
    // An empty queue counts as quiet; otherwise the next action must be at least kQuietTicks away.
    if (!m_layer1Active || (!m_queue.empty() && m_queue.top().tick < m_now + kQuietTicks))
        return false;
    for (unsigned k = 0; k < m_terminalCount; ++k) {
        const Terminal& t = m_terminals[k];
        // The scenario's own state and the model's view of the link must both be at rest. The
        // model numbers its links from 1, hence k + 1.
        if (t.call || t.link.ackPending[0] || t.link.ackPending[1] ||
            history.Link(k + 1).layer2 != protocol::kL2MultipleFrameEstablished)
            return false;
    }
    return true;
}

// ---- Event queue ----------------------------------------------------------------------------

const SimEvent* TrafficScenario::Peek()
{
    // An action may emit nothing, for example when its call has gone, so the loop goes on until an
    // event appears or the queue is empty.
    while (m_out.empty() && !m_queue.empty()) {
        // The action is copied out and popped before it runs, because it may push new actions and
        // so change the top of the queue.
        Scheduled next = m_queue.top();
        m_queue.pop();
        m_now = next.tick;
        next.action();
    }
    return m_out.empty() ? nullptr : &m_out.front();
}

void TrafficScenario::Pop()
{
    if (!m_out.empty())
        m_out.pop_front();
}

void TrafficScenario::At(std::uint32_t delay, Action action)
{
    // m_order gives each action its own number, which tells apart actions due at the same tick.
    m_queue.push(Scheduled{m_now + delay, m_order++, std::move(action)});
}

// Queues one step at a time: each step, once run, queues the next, so a delay counts from the step
// before it and is drawn only then. With steps of 8 to 15 and 80 to 200 ticks, the second runs 88
// to 215 ticks after the start. The shared pointer held by the queued action keeps the script
// alive between steps.
void TrafficScenario::Play(std::shared_ptr<const Script> script, std::size_t step)
{
    if (step >= script->steps.size())
        return;
    const Step& next = script->steps[step];
    At(Random(next.low, next.high), [this, script, step] {
        // Once the condition fails, the remaining steps are dropped, not postponed.
        if (!script->lasts())
            return;
        script->steps[step].action();
        Play(script, step + 1);
    });
}

void TrafficScenario::PlayCall(unsigned k, std::uint64_t id, std::vector<Step> steps)
{
    // The script is tied to the call's id and not just to the terminal, so steps left over from an
    // ended call cannot act on the next one there.
    Play(std::make_shared<const Script>(Script{[this, k, id] { return CallIs(k, id); }, std::move(steps)}));
}

void TrafficScenario::AtCall(unsigned k, std::uint64_t id, std::uint32_t delay, Action action)
{
    At(delay, [this, k, id, action = std::move(action)] {
        if (CallIs(k, id))
            action();
    });
}

std::uint32_t TrafficScenario::Random(std::uint32_t low, std::uint32_t high)
{
    // mt19937's output is fixed by the standard; the distributions are not, so none is used.
    if (high <= low)
        return low;
    return low + static_cast<std::uint32_t>(m_random() % (high - low + 1));
}

void TrafficScenario::Emit(SimEvent event)
{
    // Event ticks are relative to m_base, while m_now and the queue keep the scenario's absolute
    // time.
    event.tick = m_now - m_base;
    m_out.push_back(std::move(event));
}

void TrafficScenario::Frame(Side sender, std::vector<std::uint8_t> frame)
{
    SimEvent event;
    event.type = tracefile::kEventDChannel;
    event.flags = sender == Side::Te ? kDirectionFromTe : kDirectionFromNt;
    // Channel 0 stands for the D channel here; the log lines and layer-1 events use it too.
    event.channel = ChannelWord(0, m_options.lineNumber);
    event.data = std::move(frame);
    Emit(std::move(event));
}

void TrafficScenario::Log(const std::string& text)
{
    if (m_inHistory)
        return;  // nobody reads the adapter's log of hours nobody watched
    SimEvent event;
    event.type = tracefile::kEventAscii;
    event.channel = ChannelWord(0, m_options.lineNumber);
    event.data.assign(text.begin(), text.end());
    Emit(std::move(event));
}

void TrafficScenario::Layer1(std::uint8_t receive, std::uint8_t transmit, std::uint8_t fState)
{
    SimEvent event;
    event.type = tracefile::kEventLayer1;
    event.channel = ChannelWord(0, m_options.lineNumber);
    event.data.assign(kLayer1DataSize, 0);
    event.data[kLayer1OffReceive] = receive;
    event.data[kLayer1OffTransmit] = transmit;
    event.data[kLayer1OffFState] = fState;
    Emit(std::move(event));
}

std::string TrafficScenario::Prefix(unsigned k) const
{
    return platform::FormatText("LT%u: ", k);
}

// ---- Line bring-up --------------------------------------------------------------------------

void TrafficScenario::Activate()
{
    Layer1(protocol::kReceiveInfo0, protocol::kTransmitInfo1, kFStateAwaitingSignal);
    Log("L1: activation requested, sending INFO 1");
    // Nothing has been queued at this point, so a line that is down yields no more events until a
    // management request.
    if (m_options.kind == ScenarioKind::LineDown)
        return;  // the network never answers
    auto synchronized = [this] { Layer1(protocol::kReceiveInfo2, protocol::kTransmitInfo3, kFStateSynchronized); };
    auto activated = [this] {
        Layer1(protocol::kReceiveInfo4, protocol::kTransmitInfo3, kFStateActivated);
        Log("L1: activated (F7)");
        m_layer1Active = true;
        // Terminals come up 60 ticks apart: terminal 0 starts after 5 to 15 ticks, terminal 1
        // after 65 to 75. Layer3Ready() relies on this spacing.
        for (unsigned k = 0; k < m_terminalCount; ++k)
            At(Random(5, 15) + 60 * k, [this, k] { BringUp(k); });
        ScheduleReceiveError();
    };
    // The script needs no condition of its own, since ResetLine() empties the queue and ends it
    // that way.
    Play(std::make_shared<const Script>(Script{[] { return true; }, {{1, 3, synchronized}, {1, 2, activated}}}));
}

void TrafficScenario::BringUp(unsigned k)
{
    // A TEI outlives ResetLine(), so after the line is enabled again a terminal goes straight to
    // its data link and keeps its address.
    if (m_terminals[k].link.hasTei)
        Establish(k);
    else
        RequestTei(k);
}

void TrafficScenario::RequestTei(unsigned k)
{
    auto ri = static_cast<std::uint16_t>(Random(1, 0xFFFF));
    Frame(Side::Te, BuildTeiManagement(Side::Te, TeiMessage::Request, ri, kTeiActionAny));
    Log(Prefix(k) + platform::FormatText("identity request, Ri %u", static_cast<unsigned>(ri)));
    // The answer carries the Ri of the request, which is how the terminal that asked knows the TEI
    // is meant for it.
    At(Random(3, 8), [this, k, ri] {
        DataLink& link = m_terminals[k].link;
        // TEIs are handed out in the order the requests are answered, not by terminal index.
        link.tei = m_nextTei++;
        link.hasTei = true;
        Frame(Side::Nt, BuildTeiManagement(Side::Nt, TeiMessage::Assigned, ri, link.tei));
        Log(Prefix(k) + platform::FormatText("TEI %u assigned", static_cast<unsigned>(link.tei)));
        At(Random(2, 5), [this, k] { Establish(k); });
    });
}

void TrafficScenario::Establish(unsigned k)
{
    DataLink& link = m_terminals[k].link;
    Frame(Side::Te, BuildUFrame(Side::Te, true, kSapiCallControl, link.tei, UnnumberedType::SABME, true));
    At(Random(2, 4), [this, k] {
        DataLink& l = m_terminals[k].link;
        Frame(Side::Nt, BuildUFrame(Side::Nt, false, kSapiCallControl, l.tei, UnnumberedType::UA, true));
        l.established = true;
        // Both sides start counting from 0 again. Numbers kept from an earlier link would no
        // longer match what the peer expects.
        l.vs = {};
        l.vr = {};
        l.ackPending = {};
        // Set before the timer is armed, because T203Expired() measures the idle time from here.
        l.lastActivity = m_now;
        Log(Prefix(k) + "multiple frame established");
        ArmT203(k, kT203);
        const TerminalConfig& config = m_options.line.terminals[k];
        // Without the SPID procedure layer 3 is ready at once; with it, the terminal has to send
        // its SPID first and is ready when the network accepts it.
        if (!m_options.line.UsesSpidProcedure())
            Layer3Ready(k);
        else if (config.spid.empty())
            Log(Prefix(k) + "no SPID configured, layer 3 not initialized");
        else
            At(Random(3, 8), [this, k] { SendSpid(k); });
    });
}

void TrafficScenario::SendSpid(unsigned k)
{
    const std::string& spid = m_options.line.terminals[k].spid;
    SendI(k, Side::Te, Q931Message(MessageType::Information).Add(kIeSpid, TextContents(spid)));
    Log(Prefix(k) + "sending SPID " + spid);
    At(Random(15, 40), [this, k] {
        // If the link has gone in the meantime, the answer has no connection to travel on and
        // layer 3 stays uninitialized.
        if (!m_terminals[k].link.established)
            return;
        Terminal& t = m_terminals[k];
        SendI(k, Side::Nt,
              Q931Message(MessageType::Information).Add(kIeEndpointIdentifier, EndpointIdentifier(t.usid, t.tid)));
        Log(Prefix(k) + platform::FormatText("SPID accepted, USID %u TID %u", static_cast<unsigned>(t.usid),
                                             static_cast<unsigned>(t.tid)));
        Layer3Ready(k);
    });
}

void TrafficScenario::Layer3Ready(unsigned k)
{
    m_terminals[k].layer3Ready = true;
    // Calls start for each terminal on its own, but troubles wait for the last one. In a first
    // bring-up with SPIDs, a terminal is ready 30 to 80 ticks after its offset of 60 * k, so
    // terminal 1 comes at 90 at the earliest, when terminal 0 is done.
    if (CarriesCalls())
        ScheduleCall(k, true);
    else if (m_options.kind == ScenarioKind::Troubled && k + 1 == m_terminalCount)
        StartTroubles();
}

// ---- Data link ------------------------------------------------------------------------------

void TrafficScenario::SendCallProceeding(unsigned k)
{
    SendI(k, Side::Nt,
          CallMessage(k, Side::Nt, MessageType::CallProceeding)
              .Add(kIeChannelIdentification, ChannelIdentification(true, m_terminals[k].call->bChannel)));
}

// Sends a numbered frame and keeps both ends' counters in step, as if the peer had received it at
// once. link.vs and link.vr hold one counter per side: a frame from the TE raises the TE's V(S)
// and the network's V(R). Both wrap from 127 to 0.
void TrafficScenario::SendI(unsigned k, Side sender, const Q931Message& message)
{
    DataLink& link = m_terminals[k].link;
    std::size_t s = SideIndex(sender);
    std::size_t r = SideIndex(Other(sender));
    // The frame is built before the counters move, since it carries the sender's current V(S) and
    // V(R).
    Frame(sender, BuildIFrame(sender, kSapiCallControl, link.tei, link.vs[s], link.vr[s], false, message.Bytes()));
    link.vs[s] = (link.vs[s] + 1) % 128;
    link.vr[r] = (link.vr[r] + 1) % 128;
    link.ackPending[s] = false;  // its N(R) acknowledged everything it had received
    link.ackPending[r] = true;
    link.lastActivity = m_now;
    Side receiver = Other(sender);
    At(Random(4, 10), [this, k, receiver] {
        DataLink& l = m_terminals[k].link;
        if (l.established && l.ackPending[SideIndex(receiver)])
            SendAck(k, receiver);
    });
}

void TrafficScenario::SendAck(unsigned k, Side sender)
{
    DataLink& link = m_terminals[k].link;
    std::size_t s = SideIndex(sender);
    // V(R) is read when the frame goes out, so frames that came in since the acknowledgement fell
    // due are covered as well.
    Frame(sender, BuildSFrame(sender, false, kSapiCallControl, link.tei, SupervisoryType::RR, link.vr[s], false));
    link.ackPending[s] = false;
    link.lastActivity = m_now;
}

void TrafficScenario::ArmT203(unsigned k, std::uint32_t delay)
{
    // Raising the serial makes earlier timers of this link void: they still fire, but find a
    // different serial and return. Thus one T203 counts per link.
    std::uint64_t serial = ++m_terminals[k].link.t203Serial;
    At(delay, [this, k, serial] { T203Expired(k, serial); });
}

void TrafficScenario::T203Expired(unsigned k, std::uint64_t serial)
{
    DataLink& link = m_terminals[k].link;
    if (serial != link.t203Serial || !link.established)
        return;
    std::uint32_t idle = m_now - link.lastActivity;
    // Traffic does not restart the timer; it just moves lastActivity. On expiry the timer is armed
    // for what is left: with a T203 of 1000 ticks and a last frame 300 ticks ago, it runs another
    // 700.
    if (idle < kT203) {
        ArmT203(k, kT203 - idle);
        return;
    }
    // Timer recovery: poll the peer with an RR command, P=1; the answer carries F=1.
    std::size_t te = SideIndex(Side::Te);
    Frame(Side::Te, BuildSFrame(Side::Te, true, kSapiCallControl, link.tei, SupervisoryType::RR, link.vr[te], true));
    link.ackPending[te] = false;
    link.lastActivity = m_now;
    // The timer stays unarmed until the poll is answered. If the link is established anew before
    // that, the serial differs and the late answer is dropped.
    std::uint64_t pollSerial = link.t203Serial;
    At(Random(1, 3), [this, k, pollSerial] {
        DataLink& l = m_terminals[k].link;
        if (!l.established || pollSerial != l.t203Serial)
            return;
        std::size_t nt = SideIndex(Side::Nt);
        Frame(Side::Nt, BuildSFrame(Side::Nt, false, kSapiCallControl, l.tei, SupervisoryType::RR, l.vr[nt], true));
        l.ackPending[nt] = false;
        l.lastActivity = m_now;
        ArmT203(k, kT203);
    });
}

void TrafficScenario::ScheduleReceiveError()
{
    // A damaged or stray frame every ten to thirty minutes on a sound line; the troubled line has
    // one every half minute to minute and a half.
    const std::uint32_t delay = m_options.kind == ScenarioKind::Troubled
                                    ? Random(30 * kTicksPerSecond, 90 * kTicksPerSecond)
                                    : Random(10 * 60 * kTicksPerSecond, 30 * 60 * kTicksPerSecond);
    At(delay, [this] {
        // Ends the chain when layer 1 is down; the next activation starts a new one.
        if (!m_layer1Active)
            return;
        unsigned k = Random(0, m_terminalCount - 1);
        if (m_terminals[k].link.established) {
            // Two errors in three are a bad FCS, the third is a frame for an unknown SAPI. A
            // terminal without a link skips its turn, but the chain goes on.
            bool badFcs = Random(0, 2) != 0;
            SimEvent event;
            event.type = badFcs ? kInternalReceiveError : kInternalReceiveDiscard;
            event.data = {static_cast<std::uint8_t>(k + 1)};
            Emit(std::move(event));
            Log(Prefix(k) + (badFcs ? "frame with bad FCS discarded" : "frame for unknown SAPI discarded"));
        }
        ScheduleReceiveError();
    });
}

// ---- Calls ----------------------------------------------------------------------------------

bool TrafficScenario::CallIs(unsigned k, std::uint64_t id) const
{
    // The link is part of the test, so a call's remaining steps stop when its data link is lost,
    // even while the call itself is still recorded. CallMessage() and FlagFrom() need a call to be
    // present and rely on this check.
    return m_terminals[k].call && m_terminals[k].call->id == id && m_terminals[k].link.established;
}

bool TrafficScenario::FlagFrom(unsigned k, Side sender) const
{
    // The side that chose the call reference sends flag 0.
    bool teOriginated = m_terminals[k].call->teOriginated;
    // In an outgoing call the TE sends flag 0 and the network flag 1; in an incoming call it is
    // the other way round.
    return sender == Side::Te ? !teOriginated : teOriginated;
}

Q931Message TrafficScenario::CallMessage(unsigned k, Side sender, MessageType type) const
{
    return Q931Message(type, m_terminals[k].call->callReference, FlagFrom(k, sender));
}

void TrafficScenario::ScheduleCall(unsigned k, bool first)
{
    std::uint32_t mean = m_options.callIntervalSeconds * kTicksPerSecond;
    // With a call interval of 60 s, mean is 6000 ticks: terminal 0 places its first call after 300
    // to 3300 ticks, terminal 1 after 700 to 3700, and later calls follow 3000 to 9000 ticks after
    // the last one ended.
    std::uint32_t delay = first ? Random(300, 300 + mean / 2) + 400 * k : Random(mean / 2, mean + mean / 2);
    At(delay, [this, k] { StartCall(k); });
}

void TrafficScenario::StartCall(unsigned k)
{
    const Terminal& t = m_terminals[k];
    // Returning without a new attempt is enough: EndCall() plans the next call when one is up, and
    // Layer3Ready() does so when the terminal comes back.
    if (!t.layer3Ready || t.call || !t.link.established)
        return;
    // With both B channels taken, the call is put off by 500 ticks rather than given up, since
    // nothing else would plan another for this terminal.
    if (m_bBusy[0] && m_bBusy[1]) {
        At(500, [this, k] { StartCall(k); });
        return;
    }
    bool outgoing = Random(0, 1) == 0;
    std::uint32_t roll = Random(0, 99);
    // Rolls 0 to 74 are answered, 75 to 86 busy and 87 to 99 unanswered: 75, 12 and 13 in a
    // hundred.
    Outcome outcome = roll < 75 ? Outcome::Answered : roll < 87 ? Outcome::Busy : Outcome::Unanswered;
    OpenCall(k, outgoing, kRemoteNumbers[Random(0, static_cast<std::uint32_t>(std::size(kRemoteNumbers)) - 1)]);
    if (outgoing)
        Outgoing(k, outcome);
    else
        Incoming(k, outcome);
}

bool TrafficScenario::OpenCall(unsigned k, bool outgoing, std::string remote)
{
    Terminal& t = m_terminals[k];
    // Takes the lowest free B channel, 1 or 2; 0 means none is free. The checks come before any
    // change, so a refused call leaves no channel marked busy and uses up no call reference.
    unsigned b = !m_bBusy[0] ? 1 : !m_bBusy[1] ? 2 : 0;
    if (!t.layer3Ready || t.call || !t.link.established || b == 0)
        return false;
    m_bBusy[b - 1] = true;
    Call call;
    call.id = ++m_callSerial;
    call.teOriginated = outgoing;
    call.bChannel = b;
    call.remote = std::move(remote);
    if (outgoing) {
        call.callReference = t.nextCallReference;
        // Counts 1 to 127 and then starts at 1 again: 126 gives 127, 127 gives 1. Zero is left out
        // because it is not the reference of a single call. The network counts separately, so its
        // numbers may equal a terminal's; the flag tells them apart.
        t.nextCallReference = static_cast<std::uint8_t>(t.nextCallReference % 127 + 1);
    } else {
        call.callReference = m_nextNetworkCallReference;
        m_nextNetworkCallReference = static_cast<std::uint8_t>(m_nextNetworkCallReference % 127 + 1);
    }
    t.call = std::move(call);
    return true;
}

Q931Message TrafficScenario::OutgoingSetup(unsigned k, std::vector<std::uint8_t> bearerCapability) const
{
    Q931Message setup = CallMessage(k, Side::Te, MessageType::Setup);
    if (m_options.line.switchStyle == kSwitchEtsi)
        setup.AddSingle(kIeSendingComplete);
    // The elements are added in the order Q.931 lays down for a message, so a new one has to go in
    // its proper place. The TE names no B channel; the network gives its choice in CALL
    // PROCEEDING.
    setup.Add(kIeBearerCapability, bearerCapability)
        .Add(kIeChannelIdentification, ChannelIdentification(false, 0))
        .Add(kIeCallingPartyNumber, CallingPartyNumber(m_options.line.terminals[k].directoryNumber))
        .Add(kIeCalledPartyNumber, CalledPartyNumber(m_terminals[k].call->remote));
    return setup;
}

Q931Message TrafficScenario::IncomingSetup(unsigned k) const
{
    const Terminal& t = m_terminals[k];
    Q931Message setup = CallMessage(k, Side::Nt, MessageType::Setup);
    setup.Add(kIeBearerCapability, BearerCapabilitySpeech())
        .Add(kIeChannelIdentification, ChannelIdentification(true, t.call->bChannel))
        .Add(kIeSignal, {kSignalAlertingPattern0});
    // Names the one terminal the call is for, which matters because the SETUP is broadcast. It
    // stands before the party numbers to keep the element order.
    if (m_options.line.UsesSpidProcedure())
        setup.Add(kIeEndpointIdentifier, EndpointIdentifier(t.usid, t.tid));
    setup.Add(kIeCallingPartyNumber, CallingPartyNumber(t.call->remote))
        .Add(kIeCalledPartyNumber, CalledPartyNumber(m_options.line.terminals[k].directoryNumber));
    return setup;
}

void TrafficScenario::Outgoing(unsigned k, Outcome outcome)
{
    const Call& call = *m_terminals[k].call;
    SendI(k, Side::Te,
          OutgoingSetup(k, Random(0, 4) == 0 ? BearerCapabilityDigital64k() : BearerCapabilitySpeech()));
    Log(Prefix(k) + platform::FormatText("outgoing call CR %u to %s", static_cast<unsigned>(call.callReference),
                                         call.remote.c_str()));

    // The steps capture the terminal and not the reference call, which would dangle if the call
    // ended before they ran. PlayCall() checks that the call is still there before each step.
    auto proceeding = [this, k] { SendCallProceeding(k); };
    auto busy = [this, k] {
        SendI(k, Side::Nt,
              CallMessage(k, Side::Nt, MessageType::Disconnect)
                  .Add(kIeCause, CauseElement(kLocationLocalNetwork, kCauseUserBusy))
                  .Add(kIeProgressIndicator, kProgressInBand)
                  .Add(kIeSignal, {kSignalBusyToneOn}));
        Log(Prefix(k) + "called party busy");
    };
    // Here the network disconnects first, so the TE answers with RELEASE and sends no DISCONNECT
    // of its own.
    auto release = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Release)); };
    auto released = [this, k] {
        SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::ReleaseComplete));
        EndCall(k);
    };
    auto ringing = [this, k] {
        SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::Alerting).Add(kIeSignal, {kSignalRingBackOn}));
        Log(Prefix(k) + "far end ringing");
    };
    auto hangUp = [this, k] { ClearFrom(k, Side::Te, kCauseNormalClearing, Random(5, 20)); };
    auto connect = [this, k] {
        SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::Connect).Add(kIeSignal, {kSignalTonesOff}));
    };
    auto connected = [this, k] {
        SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::ConnectAcknowledge));
        CallActive(k);
    };
    switch (outcome) {
    case Outcome::Busy:
        // The user listens to the busy tone before hanging up.
        PlayCall(k, call.id, {{8, 15, proceeding}, {60, 150, busy}, {150, 400, release}, {4, 10, released}});
        break;
    case Outcome::Unanswered:
        // The last step hands over to ClearFrom(), which runs its own script down to EndCall().
        PlayCall(k, call.id, {{8, 15, proceeding}, {80, 200, ringing}, {1200, 2500, hangUp}});
        break;
    case Outcome::Answered:
        // The call is connected 391 to 1123 ticks after its SETUP. The last step leads to
        // CallActive(), which plans the rest of the call and its end.
        PlayCall(k, call.id, {{8, 15, proceeding}, {80, 200, ringing}, {300, 900, connect}, {3, 8, connected}});
        break;
    }
}

void TrafficScenario::Incoming(unsigned k, Outcome outcome)
{
    const Call& call = *m_terminals[k].call;
    // Offered to every terminal on the bus at once.
    Frame(Side::Nt, BuildUFrame(Side::Nt, true, kSapiCallControl, kTeiBroadcast, UnnumberedType::UI, false,
                                IncomingSetup(k).Bytes()));
    Log(Prefix(k) + platform::FormatText("incoming call CR %u from %s", static_cast<unsigned>(call.callReference),
                                         call.remote.c_str()));

    auto alerting = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Alerting)); };
    auto givenUp = [this, k] { ClearFrom(k, Side::Nt, kCauseNormalClearing, Random(5, 20)); };
    auto answer = [this, k] { SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Connect)); };
    auto connected = [this, k] {
        SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::ConnectAcknowledge));
        CallActive(k);
    };
    // Busy has no meaning of its own for an incoming call and is played as answered, so 87 in a
    // hundred incoming calls are taken.
    if (outcome == Outcome::Unanswered)
        PlayCall(k, call.id, {{10, 30, alerting}, {1500, 3000, givenUp}});
    else
        PlayCall(k, call.id, {{10, 30, alerting}, {200, 600, answer}, {4, 10, connected}});
}

void TrafficScenario::CallActive(unsigned k)
{
    const Call& call = *m_terminals[k].call;
    std::uint64_t id = call.id;
    Log(Prefix(k) + platform::FormatText("call CR %u connected on B%u", static_cast<unsigned>(call.callReference),
                                         call.bChannel));
    std::uint32_t mean = m_options.callDurationSeconds * kTicksPerSecond;
    // With a call duration of 120 s, mean is 12000 and duration falls between 6200 and 18200
    // ticks. The extra 200 keep very short settings from giving a call of no length.
    std::uint32_t duration = Random(mean / 2, mean + mean / 2) + 200;

    // The extras from here on are drawn independently, so a call may have several or none. Their
    // scripts run side by side, and their places are fractions of duration, so they fall before
    // the clearing planned at the end.
    if (Random(0, 99) < 35) {
        auto enquiry = [this, k] { SendI(k, Side::Nt, CallMessage(k, Side::Nt, MessageType::StatusEnquiry)); };
        auto status = [this, k] {
            SendI(k, Side::Te,
                  CallMessage(k, Side::Te, MessageType::Status)
                      .Add(kIeCause, CauseElement(kLocationUser, kCauseStatusEnquiryResponse))
                      .Add(kIeCallState, {kCallStateActive}));
        };
        PlayCall(k, id, {{duration / 4, duration / 2, enquiry}, {2, 5, status}});
    }
    if (Random(0, 99) < 30) {
        // Drawn here and used as both bounds, so the length of the suspension is fixed in advance.
        std::uint32_t hold = Random(300, 800);
        auto suspended = [this, k] {
            SendI(k, Side::Nt,
                  CallMessage(k, Side::Nt, MessageType::Notify).Add(kIeNotificationIndicator, {kNotifySuspended}));
            Log(Prefix(k) + "far end suspended");
        };
        auto resumed = [this, k] {
            SendI(k, Side::Nt,
                  CallMessage(k, Side::Nt, MessageType::Notify).Add(kIeNotificationIndicator, {kNotifyResumed}));
            Log(Prefix(k) + "far end resumed");
        };
        PlayCall(k, id, {{duration / 5, duration / 3, suspended}, {hold, hold, resumed}});
    }
    if (Random(0, 99) < 30) {
        // Falls within the middle third of the call.
        AtCall(k, id, Random(duration / 3, duration * 2 / 3), [this, k] {
            SendI(k, Side::Te, CallMessage(k, Side::Te, MessageType::Information).Add(kIeKeypad, TextContents("1#")));
        });
    }
    if (Random(0, 99) < 25) {
        AtCall(k, id, Random(duration / 3, duration * 2 / 3), [this, k] {
            SendI(k, Side::Nt,
                  CallMessage(k, Side::Nt, MessageType::Information).Add(kIeDisplay, TextContents("CALL CHARGE 0.25")));
        });
    }
    // Suspended calls resume well before the end: hold is at most 8 s after a third of the call.
    AtCall(k, id, duration + 900, [this, k] {
        ClearFrom(k, Random(0, 1) == 0 ? Side::Te : Side::Nt, kCauseNormalClearing, Random(5, 20));
    });
}

// Clears a call in three messages: DISCONNECT from side, RELEASE from the other end, RELEASE
// COMPLETE from side again. The call must still exist. It keeps its B channel and reference until
// EndCall() runs after the last message.
void TrafficScenario::ClearFrom(unsigned k, Side side, std::uint8_t cause, std::uint32_t releaseDelay)
{
    std::uint64_t id = m_terminals[k].call->id;
    SendI(k, side,
          CallMessage(k, side, MessageType::Disconnect)
              .Add(kIeCause, CauseElement(side == Side::Te ? kLocationUser : kLocationLocalNetwork, cause)));
    Log(Prefix(k) + platform::FormatText("call CR %u disconnected by the %s, cause %u",
                                         static_cast<unsigned>(m_terminals[k].call->callReference),
                                         side == Side::Te ? "user" : "network", static_cast<unsigned>(cause)));
    auto release = [this, k, side] { SendI(k, Other(side), CallMessage(k, Other(side), MessageType::Release)); };
    auto released = [this, k, side] {
        SendI(k, side, CallMessage(k, side, MessageType::ReleaseComplete));
        EndCall(k);
    };
    // Equal bounds make Play() use the caller's delay exactly.
    PlayCall(k, id, {{releaseDelay, releaseDelay, release}, {3, 10, released}});
}

void TrafficScenario::EndCall(unsigned k)
{
    Terminal& t = m_terminals[k];
    // The channel and the log text are read from the call, so both come before the reset. After
    // it, CallIs() fails and whatever is still queued for this call comes to nothing.
    m_bBusy[t.call->bChannel - 1] = false;
    Log(Prefix(k) + platform::FormatText("call CR %u released", static_cast<unsigned>(t.call->callReference)));
    t.call.reset();
    // Where the scenario carries calls, this keeps them coming: each ended call plans the
    // terminal's next one.
    if (CarriesCalls())
        ScheduleCall(k, false);
}

// ---- Management requests --------------------------------------------------------------------

void TrafficScenario::ResetLine(std::uint32_t tick)
{
    // Whatever was computed ahead of the request is dropped with the plans that made it.
    while (!m_out.empty() && m_out.back().tick > tick)
        m_out.pop_back();
    // Timers, acknowledgements, call scripts and error chains go with the queue. TEIs, USIDs and
    // the call reference counters are kept.
    m_queue = {};
    // tick counts from m_base like an event's tick, so it is turned back into scenario time: with
    // m_base 5000 and tick 700, m_now becomes 5700 and the next event is stamped 700 again.
    m_now = m_base + tick;
    for (Terminal& t : m_terminals) {
        t.link.established = false;
        t.link.ackPending = {};
        t.layer3Ready = false;
        t.call.reset();
    }
    m_bBusy = {};
    m_layer1Active = false;
}

void TrafficScenario::LineDisable(std::uint32_t tick)
{
    // A repeated request changes nothing; it would otherwise emit a second deactivation.
    if (!m_lineEnabled)
        return;
    // The reset comes before the new events: it sets the clock they are stamped with and drops
    // queued ones that would lie after them.
    ResetLine(tick);
    m_lineEnabled = false;
    Layer1(protocol::kReceiveInfo0, protocol::kTransmitInfo0, kFStateDeactivated);
    Log("L1: deactivated on request");
}

void TrafficScenario::LineEnable(std::uint32_t tick)
{
    if (m_lineEnabled)
        return;
    ResetLine(tick);
    m_lineEnabled = true;
    // Runs the whole bring-up again from INFO 1, but live: the history is built only in the
    // constructor.
    At(Random(2, 6), [this] { Activate(); });
}

}  // namespace tovik::driver
