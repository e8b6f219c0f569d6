#pragma once
// The traffic of a basic-rate line as the adapter (the TE side) sees it, generated as a small
// discrete-event simulation of both ends:
//
//   layer 1   I.430 activation: INFO 1 sent, INFO 2 heard (F6), INFO 4 heard (F7)
//   TEI       Q.921 5.3 automatic assignment per logical terminal (ID_REQ / ID_ASN)
//   layer 2   SABME / UA per terminal, I frames numbered with V(S)/V(R) on both ends, RR responses
//             acknowledging what no I frame acknowledged within a few hundredths, T203 (10 s) idle
//             polls RR with P=1 answered with F=1
//   layer 3   SPID initialisation where the switch wants it (INFORMATION with SPID, answered with
//             an endpoint identifier), then calls both ways: outgoing on the terminal's data link,
//             incoming offered as a broadcast UI SETUP; answered, busy or unanswered; now and then
//             STATUS ENQUIRY / STATUS, NOTIFY and INFORMATION during a call
//
// Everything is drawn from a seeded generator, so one seed gives one trace. Events come out in
// time order; actions at the same time run in the order they were scheduled.
//
// The Calls scenario is a line the adapter finds in service: the simulation runs the start of its
// service first, unseen, from the activation on for a quarter of an hour, and stops at a quiet
// moment (no call, nothing unacknowledged, both links established, nothing due for a while). The
// traffic of that quarter after the bring-up stands for the rest of the hours: the line model's
// counters and clock grow by it as often again as they take. The scenario's first event hands the
// model the state and counters that history left; the traffic follows from there, its times
// counted from that moment. BringUp is the same line watched from its activation.

#include "driver/DriverConfig.h"
#include "driver/FrameBuilder.h"
#include "driver/LineModel.h"
#include "driver/TraceSource.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace tovik::driver {

class TrafficScenario final : public TraceSource {
public:
    struct Options {
        LineConfig line;
        ScenarioKind kind = ScenarioKind::Calls;
        std::uint32_t seed = 1;
        std::uint32_t callIntervalSeconds = 20;
        std::uint32_t callDurationSeconds = 20;
        unsigned lineNumber = 0;
        std::uint32_t startTick = 50;  // when layer 1 starts to activate
        std::uint32_t serviceSeconds = 4 * 3600;  // Calls: how long the line has been in service
    };

    explicit TrafficScenario(Options options);

    const SimEvent* Peek() override;
    void Pop() override;
    void LineDisable(std::uint32_t tick) override;
    void LineEnable(std::uint32_t tick) override;

    static constexpr std::uint32_t kT203 = 10 * kTicksPerSecond;
    // A line found in service has nothing due for this long after it was found.
    static constexpr std::uint32_t kQuietTicks = 2 * kTicksPerSecond;
    static constexpr std::uint32_t kLongestQuietSearch = 3600 * kTicksPerSecond;
    // Of the hours of service, the first quarter of an hour is run; its traffic after the bring-up
    // stands for the rest.
    static constexpr std::uint32_t kSampleSeconds = 15 * 60;

private:
    using Action = std::function<void()>;
    struct Scheduled {
        std::uint32_t tick;
        std::uint64_t order;
        Action action;
    };
    struct Later {
        bool operator()(const Scheduled& a, const Scheduled& b) const
        {
            return a.tick != b.tick ? a.tick > b.tick : a.order > b.order;
        }
    };

    struct DataLink {
        bool hasTei = false;
        std::uint8_t tei = 0;
        bool established = false;
        std::array<unsigned, 2> vs{};          // V(S) by side
        std::array<unsigned, 2> vr{};          // V(R) by side
        std::array<bool, 2> ackPending{};      // an I frame received and not yet acknowledged
        std::uint32_t lastActivity = 0;
        std::uint64_t t203Serial = 0;
    };
    struct Call {
        std::uint64_t id = 0;
        std::uint8_t callReference = 0;
        bool teOriginated = false;
        unsigned bChannel = 0;
        std::string remote;
    };
    struct Terminal {
        unsigned index = 0;
        DataLink link;
        std::optional<Call> call;
        bool layer3Ready = false;
        std::uint8_t nextCallReference = 1;
        std::uint8_t usid = 1;
        std::uint8_t tid = 1;
    };
    enum class Outcome { Answered, Busy, Unanswered };

    // A scripted sequence: each step runs a delay drawn from [low, high] after the one before it
    // (exactly low when both are equal), as long as the script's condition holds when it is due;
    // the first step's delay counts from the start.
    struct Step {
        std::uint32_t low;
        std::uint32_t high;
        Action action;
    };
    struct Script {
        std::function<bool()> lasts;
        std::vector<Step> steps;
    };

    static constexpr std::size_t SideIndex(Side side) { return side == Side::Te ? 0 : 1; }

    void At(std::uint32_t delay, Action action);
    void Play(std::shared_ptr<const Script> script, std::size_t step = 0);
    // A call's script: it lasts as long as call id does on terminal k's established link.
    void PlayCall(unsigned k, std::uint64_t id, std::vector<Step> steps);
    // One action after delay, if call id still lasts then.
    void AtCall(unsigned k, std::uint64_t id, std::uint32_t delay, Action action);
    std::uint32_t Random(std::uint32_t low, std::uint32_t high);
    void Emit(SimEvent event);
    void Frame(Side sender, std::vector<std::uint8_t> frame);
    void Log(const std::string& text);
    void Layer1(std::uint8_t receive, std::uint8_t transmit, std::uint8_t fState);

    bool CarriesCalls() const;
    // Runs the service nobody watched, into a model of the line, up to a quiet moment.
    void RunHistory();
    // Every terminal's data link is up, and its layer 3 as far as its SPID lets it.
    bool BroughtUp() const;
    bool Quiet(const LineModel& history) const;

    void Activate();
    void BringUp(unsigned k);
    void RequestTei(unsigned k);
    void Establish(unsigned k);
    void SendSpid(unsigned k);
    void Layer3Ready(unsigned k);
    void ArmT203(unsigned k, std::uint32_t delay);
    void T203Expired(unsigned k, std::uint64_t serial);
    void ScheduleReceiveError();

    void SendI(unsigned k, Side sender, const Q931Message& message);
    void SendAck(unsigned k, Side sender);
    // The network's CALL PROCEEDING for terminal k's outgoing call, naming the call's B channel.
    void SendCallProceeding(unsigned k);

    void ScheduleCall(unsigned k, bool first);
    void StartCall(unsigned k);
    // Opens a call of terminal k on a free B channel with the next call reference of the side
    // that calls; false when the terminal cannot take one now.
    bool OpenCall(unsigned k, bool outgoing, std::string remote);
    Q931Message OutgoingSetup(unsigned k, std::vector<std::uint8_t> bearerCapability) const;
    Q931Message IncomingSetup(unsigned k) const;
    void Outgoing(unsigned k, Outcome outcome);
    void Incoming(unsigned k, Outcome outcome);
    void CallActive(unsigned k);
    void ClearFrom(unsigned k, Side side, std::uint8_t cause, std::uint32_t releaseDelay);
    void EndCall(unsigned k);
    bool CallIs(unsigned k, std::uint64_t id) const;
    bool FlagFrom(unsigned k, Side sender) const;
    Q931Message CallMessage(unsigned k, Side sender, MessageType type) const;
    std::string Prefix(unsigned k) const;
    void ResetLine(std::uint32_t tick);

    // The troubled line (TroubledLine.cpp).
    void StartTroubles();
    void BusyCallee(unsigned k);
    void UnansweredOffer(unsigned k);
    void RejectedDataCall(unsigned k);
    void ResetDataLink(unsigned k);
    void CallWithRetransmission(unsigned k);
    void RemoveTei(unsigned k);
    void LoseLayer1();
    void ClearedAnsweredCall(unsigned k);

    Options m_options;
    unsigned m_terminalCount;
    std::mt19937 m_random;
    std::uint32_t m_now = 0;   // line time since the simulation began
    std::uint32_t m_base = 0;  // line time at event time 0: the hours of service before it
    bool m_inHistory = false;
    std::uint64_t m_order = 0;
    std::priority_queue<Scheduled, std::vector<Scheduled>, Later> m_queue;
    std::deque<SimEvent> m_out;

    std::array<Terminal, 2> m_terminals{};
    std::array<bool, 2> m_bBusy{};
    bool m_lineEnabled = true;
    bool m_layer1Active = false;
    std::uint8_t m_nextTei = kTeiFirstAutomatic;
    std::uint8_t m_nextNetworkCallReference = 1;
    std::uint64_t m_callSerial = 0;
    bool m_troublesStarted = false;
};

}  // namespace tovik::driver
