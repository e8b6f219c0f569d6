// The generated line traffic read back as a protocol analyser would: Q.921 addressing and
// sequencing per side, Q.931 call references and call flows, and the project's decoders.

#include "driver/LineModel.h"
#include "driver/TrafficScenario.h"
#include "platform/FieldReader.h"
#include "trace/FrameDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tovik::test {
namespace {

using namespace tovik::driver;

std::vector<SimEvent> Generate(TrafficScenario::Options options, std::uint32_t untilTick)
{
    // Events are copied before Pop, since the pointer from Peek refers to the scenario's own
    // event. An event exactly at untilTick is still taken, and the first later one ends the run,
    // which relies on events coming in order of time.
    TrafficScenario scenario(std::move(options));
    std::vector<SimEvent> events;
    while (const SimEvent* event = scenario.Peek()) {
        if (event->tick > untilTick)
            break;
        events.push_back(*event);
        scenario.Pop();
    }
    return events;
}

TrafficScenario::Options Options(std::uint32_t seed, LineConfig line = {}, ScenarioKind kind = ScenarioKind::Calls)
{
    // Callers give the length of a run in ticks of 10 ms: 100 * 60 * 30 is half an hour. Options
    // not set here keep their defaults.
    TrafficScenario::Options options;
    options.line = line;
    options.seed = seed;
    options.kind = kind;
    return options;
}

bool IsFrame(const SimEvent& e)
{
    return e.type == tracefile::kEventDChannel;
}

// ---- Q.921 ----------------------------------------------------------------------------------

// What a LAPD analyser keeps per data link: V(S) and V(R) of each side, and the I frames each side
// has sent that the other has not acknowledged yet.
struct LinkCheck {
    bool established = false;
    int vs[2] = {0, 0};  // -1: not known yet (a link found established)
    int vr[2] = {0, 0};
    std::vector<std::uint32_t> unacknowledged[2];  // send times
};

// With inService, the trace starts on a line in service: a TEI first seen in use was assigned
// before, its link is established with sequence numbers learnt from their first use, and nothing
// was left unacknowledged (so one side's V(S) is the other's V(R)).
void CheckQ921(const std::vector<SimEvent>& events, bool inService = false)
{
    // Links are keyed by TEI and outlive the single frame. A TEI enters assigned either through an
    // assignment in the trace or, for a line in service, through its first use; a link exists from
    // the first frame on it.
    std::map<int, LinkCheck> links;
    std::set<int> assigned;
    std::map<int, int> pendingRequests;  // Ri -> TE requests
    for (const SimEvent& e : events) {
        if (!IsFrame(e))
            continue;
        SCOPED_TRACE(::testing::Message() << "frame at " << e.tick);
        const auto& f = e.data;
        ASSERT_GE(f.size(), 3u);
        ASSERT_EQ(f[0] & 0x01, 0) << "EA bit of octet 0";
        ASSERT_EQ(f[1] & 0x01, 1) << "EA bit of octet 1";
        bool fromTe = e.FromTe();
        // Index into the per-side arrays of LinkCheck: 0 is the terminal, 1 the network.
        std::size_t me = fromTe ? 0 : 1;
        std::size_t peer = 1 - me;
        bool cr = (f[0] & 0x02) != 0;
        // Q.921: commands from the network carry C/R 1, from the user 0.
        auto command = [&] { return fromTe ? !cr : cr; };
        int sapi = f[0] >> 2;
        int tei = f[1] >> 1;
        std::uint8_t control = f[2];

        if (sapi == 63) {
            ASSERT_EQ(tei, 127);
            ASSERT_EQ(control, 0x03) << "TEI management rides in UI frames";
            ASSERT_TRUE(command());
            ASSERT_EQ(f.size(), 8u);
            ASSERT_EQ(f[3], 0x0F);
            // Ri is the 16-bit reference number a terminal picks to recognise its answer, high
            // octet first: 0x12 0x34 gives 4660.
            int ri = f[4] * 256 + f[5];
            int ai = f[7] >> 1;
            ASSERT_EQ(f[7] & 1, 1);
            if (f[6] == 1) {
                ASSERT_TRUE(fromTe);
                // In a request, Ai 127 means that any TEI will do.
                ASSERT_EQ(ai, 127);
                ++pendingRequests[ri];
            } else if (f[6] == 2) {
                ASSERT_FALSE(fromTe);
                // Looking up an unknown Ri creates an entry of 0, so an assignment nobody asked
                // for fails here as well as one that answers a repeated request. The entry is
                // erased afterwards, which frees the Ri for later use.
                ASSERT_EQ(pendingRequests[ri], 1) << "an assignment answers one request";
                pendingRequests.erase(ri);
                // 64 to 126 is the range for automatically assigned TEIs; 0 to 63 are set by hand
                // and 127 is the broadcast value.
                ASSERT_GE(ai, 64);
                ASSERT_LE(ai, 126);
                ASSERT_TRUE(assigned.insert(ai).second) << "TEI " << ai << " given twice";
            } else {
                FAIL() << "unexpected TEI message " << int(f[6]);
            }
            continue;
        }
        ASSERT_EQ(sapi, 0);
        // Broadcast frames are unnumbered and belong to no data link, so they are checked here and
        // never reach the sequence state below.
        if (tei == 127) {
            ASSERT_FALSE(fromTe) << "only the network broadcasts";
            ASSERT_EQ(control, 0x03);
            ASSERT_TRUE(command());
            continue;
        }
        // The insert comes last in the condition, so it happens just for a TEI without a link. If
        // the trace itself assigned the TEI, insert reports false and the link has to go through
        // SABME and UA like any other.
        if (inService && !links.count(tei) && assigned.insert(tei).second)
            links[tei] = LinkCheck{true, {-1, -1}, {-1, -1}, {}};
        ASSERT_TRUE(assigned.count(tei)) << "TEI " << tei << " used before it was assigned";
        // For a TEI assigned in the trace, the first frame creates the link here, not established
        // and with its numbers at 0.
        LinkCheck& link = links[tei];
        // A state not known yet is what its first use says, for the peer's mirror state too.
        auto learn = [](int& state, int& mirror, unsigned value) {
            // State and mirror are set together because nothing is outstanding at the start. If
            // the network's first N(R) is 5, its V(R) is 5 and so is the terminal's V(S).
            if (state < 0)
                state = mirror = static_cast<int>(value);
        };

        auto acknowledge = [&](unsigned nr) {
            // N(R) acknowledges the peer's frames up to nr - 1; it can never run ahead of what was sent.
            learn(link.vr[me], link.vs[peer], nr);
            // Counts the peer's frames still waiting, modulo 128. With V(S) 2 and N(R) 126 that is
            // 4: frames 126, 127, 0 and 1. An N(R) one ahead of V(S) gives 127, more than the list
            // holds, so the next check catches it.
            unsigned outstanding = (static_cast<unsigned>(link.vs[peer]) - nr + 128) % 128;
            ASSERT_LE(outstanding, link.unacknowledged[peer].size()) << "N(R) " << nr << " beyond V(S)";
            // The list is in order of sending, so the outstanding frames are its last ones and
            // everything before them is acknowledged.
            link.unacknowledged[peer].erase(link.unacknowledged[peer].begin(),
                                            link.unacknowledged[peer].end() - outstanding);
        };

        if ((control & 0x01) == 0) {
            ASSERT_TRUE(link.established) << "I frame outside multiple frame operation";
            ASSERT_TRUE(command()) << "I frames are commands";
            ASSERT_GE(f.size(), 5u);
            unsigned ns = control >> 1;
            unsigned nr = f[3] >> 1;
            // Both numbers are learnt before either is compared; a state still at -1 would fail
            // the comparisons below.
            learn(link.vs[me], link.vr[peer], ns);
            learn(link.vr[me], link.vs[peer], nr);
            ASSERT_EQ(ns, static_cast<unsigned>(link.vs[me])) << "N(S) out of sequence";
            ASSERT_EQ(nr, static_cast<unsigned>(link.vr[me])) << "N(R) is the sender's V(R)";
            // The acknowledgement is for the other side's frames, so it is handled before this
            // frame is added to the sender's own list.
            acknowledge(nr);
            link.vs[me] = (link.vs[me] + 1) % 128;
            // The peer counts as having received the frame at once. After the terminal sends N(S)
            // 0, the very next numbered frame from the network must carry N(R) 1.
            link.vr[peer] = (link.vr[peer] + 1) % 128;
            link.unacknowledged[me].push_back(e.tick);
        } else if ((control & 0x03) == 0x01) {
            // Supervisory frames carry N(R) but no N(S), so they acknowledge without moving either
            // side's V(S).
            ASSERT_TRUE(link.established);
            ASSERT_EQ(control, 0x01) << "only RR is used";
            ASSERT_EQ(f.size(), 4u);
            unsigned nr = f[3] >> 1;
            bool pf = f[3] & 1;
            learn(link.vr[me], link.vs[peer], nr);
            ASSERT_EQ(nr, static_cast<unsigned>(link.vr[me]));
            acknowledge(nr);
            // An RR that is a response may come from either side and with either F bit; a command
            // must be a poll from the terminal.
            if (command()) {
                ASSERT_TRUE(fromTe && pf) << "the only S command is the TE's idle poll";
            }
        } else {
            std::uint8_t type = control & 0xEF;
            bool pf = (control & 0x10) != 0;
            ASSERT_EQ(f.size(), 3u);
            if (type == 0x6F) {  // SABME
                ASSERT_TRUE(fromTe && command() && pf);
                link = LinkCheck{};
            } else if (type == 0x63) {  // UA
                ASSERT_TRUE(!fromTe && !command() && pf);
                link.established = true;
            } else {
                FAIL() << "unexpected U frame " << int(control);
            }
        }
        // T200 (1 s) never has to run out: every I frame is acknowledged well within it.
        for (std::size_t side = 0; side < 2; ++side) {
            // The front entry is the oldest, so testing it covers the whole list. 100 ticks are
            // one second.
            if (!link.unacknowledged[side].empty()) {
                ASSERT_LT(e.tick - link.unacknowledged[side].front(), 100u) << "I frame left unacknowledged";
            }
        }
    }
}

TEST(TrafficScenario, FramesFollowQ921OnBothSides)
{
    // The two kinds need different starting assumptions: a bring-up must show each TEI being
    // assigned and each link being set up, while a line with calls begins in the middle of its
    // service.
    for (ScenarioKind kind : {ScenarioKind::BringUp, ScenarioKind::Calls}) {
        for (std::uint32_t seed : {1u, 2u, 3u, 17u}) {
            SCOPED_TRACE(::testing::Message() << (kind == ScenarioKind::Calls ? "in service" : "bring-up") << ", seed "
                                              << seed);
            auto events = Generate(Options(seed, {}, kind), 100 * 60 * 30);
            CheckQ921(events, kind == ScenarioKind::Calls);
        }
    }
}

TEST(TrafficScenario, SequenceNumbersWrapModulo128)
{
    // A busy line from its bring-up on: short pauses and calls, so N(S) passes 127 within the run.
    TrafficScenario::Options options = Options(5, {}, ScenarioKind::BringUp);
    options.callIntervalSeconds = 2;
    options.callDurationSeconds = 2;
    auto events = Generate(options, 100 * 60 * 20);
    // Runs the full check first. It proves that N(S) goes up by one each time, so a late 0 found
    // below was reached by counting and not by a jump.
    CheckQ921(events);
    // N(S) 0 also occurs right after a link is set up. Asking for a tick above 10000, or 100
    // seconds, leaves those first frames out, so the 0 that counts is one that follows 127.
    bool wrapped = false;
    for (std::size_t i = 1; i < events.size() && !wrapped; ++i)
        wrapped = IsFrame(events[i]) && events[i].data.size() > 4 && (events[i].data[2] & 1) == 0 &&
                  (events[i].data[2] >> 1) == 0 && events[i].tick > 10000;
    EXPECT_TRUE(wrapped);
}

// ---- Q.931 ----------------------------------------------------------------------------------

struct Message {
    bool fromTe;
    bool broadcast;
    int tei;
    // The reference without its flag bit; 0 stands for the dummy reference, which has no octet of
    // its own.
    std::uint8_t callReference;
    // Set in messages sent towards the side that chose the reference, clear in messages from that
    // side.
    bool flag;
    int type;
    std::set<std::uint8_t> elements;
    std::vector<std::uint8_t> bytes;
};

std::optional<Message> ParseQ931(const SimEvent& e)
{
    const auto& f = e.data;
    // Frames on another SAPI, such as TEI management, give nothing; so do supervisory frames and
    // SABME or UA further down.
    if (!IsFrame(e) || f.size() < 3 || (f[0] >> 2) != 0)
        return std::nullopt;
    std::size_t at = (f[2] & 1) == 0 ? 4 : f[2] == 0x03 ? 3 : 0;
    if (at == 0)
        return std::nullopt;
    // The checks here are EXPECT because GoogleTest's ASSERT macros return without a value and so
    // do not fit a function that returns one.
    EXPECT_EQ(f[at], 0x08);
    Message m;
    m.fromTe = e.FromTe();
    m.tei = f[1] >> 1;
    m.broadcast = m.tei == 127;
    std::size_t length = f[at + 1] & 0x0F;
    EXPECT_LE(length, 1u) << "basic rate call references are one octet (or the dummy)";
    // Octet 0x81 splits into reference 1 with the flag set; 0x01 is the same reference seen from
    // its originator.
    m.callReference = length ? f[at + 2] & 0x7F : 0;
    m.flag = length ? (f[at + 2] & 0x80) != 0 : false;
    m.type = f[at + 2 + length];
    std::uint8_t previous = 0;
    for (std::size_t p = at + 3 + length; p < f.size();) {
        std::uint8_t id = f[p];
        if (id & 0x80) {
            m.elements.insert(id);
            ++p;
            continue;
        }
        // The comparison is strict, so a repeated element fails as well as one out of order.
        // Single-octet elements are handled above and do not take part in the ordering.
        EXPECT_GT(id, previous) << "variable-length elements in ascending order";
        previous = id;
        EXPECT_LT(p + 1, f.size());
        EXPECT_LE(p + 2 + f[p + 1], f.size()) << "element runs past the frame";
        m.elements.insert(id);
        p += 2 + f[p + 1];
    }
    m.bytes.assign(f.begin() + static_cast<long>(at), f.end());
    return m;
}

TEST(TrafficScenario, CallsFollowQ931)
{
    // Message type -> what may come before it in the same call, seen from the call's originator.
    const std::map<int, std::set<int>> follows = {
        {0x02, {0x05}},                    // CALL PROCEEDING after SETUP
        {0x01, {0x05, 0x02}},              // ALERTING
        {0x07, {0x01}},                    // CONNECT
        {0x0F, {0x07}},                    // CONNECT ACKNOWLEDGE
        {0x45, {0x02, 0x01, 0x0F, 0x75, 0x7D, 0x6E, 0x7B}},  // DISCONNECT
        {0x4D, {0x45}},                    // RELEASE
        {0x5A, {0x4D}},                    // RELEASE COMPLETE
        {0x75, {0x0F, 0x6E, 0x7B, 0x7D}},  // STATUS ENQUIRY during the call
        {0x7D, {0x75, 0x7B}},              // STATUS answers it (see below)
        {0x6E, {0x0F, 0x6E, 0x7B, 0x7D, 0x75}},
        {0x7B, {0x0F, 0x6E, 0x7B, 0x7D, 0x75}},
    };
    for (std::uint32_t seed : {1u, 4u, 9u}) {
        SCOPED_TRACE(seed);
        auto events = Generate(Options(seed), 100 * 60 * 30);
        // One state is kept for both sides of a call, so last is the latest message in either
        // direction.
        struct CallState {
            bool teOriginated;
            int last;
            int tei;
            bool enquired = false;  // a STATUS ENQUIRY waits for its STATUS
        };
        // Both sides choose references on their own, so reference 1 may be in use for an outgoing
        // and an incoming call at once. The first half of the key keeps them apart.
        std::map<std::pair<bool, int>, CallState> calls;  // (network allocated, call reference)
        std::set<int> setupTypes;
        int completed = 0;
        int outgoing = 0;
        int incoming = 0;
        for (const SimEvent& e : events) {
            auto m = ParseQ931(e);
            if (!m)
                continue;
            SCOPED_TRACE(::testing::Message() << "message " << m->type << " at " << e.tick);
            if (m->callReference == 0) {
                // The dummy call reference: SPID initialisation only.
                ASSERT_EQ(m->type, 0x7B);
                ASSERT_TRUE(m->elements.count(m->fromTe ? 0x3A : 0x3B));
                continue;
            }
            bool fromOriginator = !m->flag;
            // A message with the flag clear comes from the originator, one with the flag set from
            // the other side. If the network sends with the flag set, both operands are false,
            // which makes the terminal the originator and the key (false, reference).
            bool teOriginated = m->fromTe == fromOriginator;
            auto key = std::make_pair(!teOriginated, int(m->callReference));
            if (m->type == 0x05) {
                ASSERT_TRUE(fromOriginator) << "SETUP comes from the side that chose the reference";
                ASSERT_FALSE(calls.count(key)) << "call reference in use";
                for (std::uint8_t id : {0x04, 0x18, 0x6C, 0x70})
                    ASSERT_TRUE(m->elements.count(id)) << "SETUP without element " << int(id);
                ASSERT_EQ(m->broadcast, !m->fromTe) << "the network offers calls by broadcast";
                // For an incoming call the stored TEI is 127, the broadcast address the offer was
                // sent to.
                calls[key] = CallState{teOriginated, 0x05, m->tei, false};
                ++(teOriginated ? outgoing : incoming);
                continue;
            }
            ASSERT_FALSE(m->broadcast);
            auto it = calls.find(key);
            ASSERT_NE(it, calls.end()) << "message for no call";
            // The first message after a broadcast offer binds the call to the TEI it travels on.
            // From then on each message of the call must stay on that data link.
            ASSERT_EQ(it->second.tei == 127 ? m->tei : it->second.tei, m->tei);
            it->second.tei = m->tei;
            auto allowed = follows.find(m->type);
            ASSERT_NE(allowed, follows.end()) << "unexpected message type";
            ASSERT_TRUE(allowed->second.count(it->second.last))
                << "message " << m->type << " after " << it->second.last;
            if (m->type == 0x45 || m->type == 0x7D) {
                ASSERT_TRUE(m->elements.count(0x08)) << "without a cause";
            }
            if (m->type == 0x7D) {
                ASSERT_TRUE(m->elements.count(0x14)) << "STATUS without the call state";
                // The answer may come after other messages of the call, never without an enquiry.
                ASSERT_TRUE(it->second.enquired) << "STATUS that no STATUS ENQUIRY asked for";
            }
            // An enquiry sets the mark, a STATUS clears it and other messages leave it alone.
            // Enquiry, INFORMATION, STATUS is therefore accepted, while a second STATUS without a
            // new enquiry fails above.
            it->second.enquired = m->type == 0x75 || (it->second.enquired && m->type != 0x7D);
            it->second.last = m->type;
            if (m->type == 0x5A) {
                // The reference may be chosen again from here on. The iterator is invalid after
                // the erase, so the state is updated before it.
                calls.erase(it);
                ++completed;
            }
        }
        // The lower bounds keep the test from passing on a trace with hardly any calls. Completed
        // calls are counted at RELEASE COMPLETE, the other two at SETUP, so calls still open at
        // the end count there.
        EXPECT_GE(completed, 20);
        EXPECT_GE(outgoing, 5);
        EXPECT_GE(incoming, 5);
    }
}

TEST(TrafficScenario, SpidInitialisationDependsOnTheSwitch)
{
    struct Case {
        const char* what;
        std::uint32_t switchStyle;
        std::uint32_t terminalManagement;
        bool spids;
    };
    const Case cases[] = {
        {"National ISDN-1", kSwitchNi1, 0, true},
        {"DMS-100", kSwitchNti, 0, true},
        {"5ESS with terminal management", kSwitchAtt, 1, true},
        {"5ESS point to point", kSwitchAtt, 0, false},
        {"Euro ISDN", kSwitchEtsi, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineConfig line;
        line.switchStyle = c.switchStyle;
        line.terminalManagement = c.terminalManagement;
        // Five minutes from a bring-up have to contain the SPID exchange and, for Euro ISDN, at
        // least one outgoing SETUP, or the last check of the loop would fail.
        auto events = Generate(Options(1, line, ScenarioKind::BringUp), 100 * 60 * 5);
        std::vector<std::string> spidsSent;
        bool sendingComplete = false;
        for (const SimEvent& e : events) {
            auto m = ParseQ931(e);
            if (!m)
                continue;
            // With the dummy reference, five octets come before the SPID text: discriminator,
            // reference length 0, message type, element identifier and element length. The text is
            // taken to run to the end of the message.
            if (m->callReference == 0 && m->fromTe)
                spidsSent.emplace_back(m->bytes.begin() + 5, m->bytes.end());
            // 0xA1 is the single-octet element sending complete. One outgoing SETUP that has it is
            // enough to set the mark.
            if (m->type == 0x05 && m->fromTe)
                sendingComplete = sendingComplete || m->elements.count(0xA1);
        }
        // Comparing the whole list checks order and number too: the first terminal's SPID, then
        // the second's, each sent once.
        if (c.spids)
            EXPECT_EQ(spidsSent, (std::vector<std::string>{line.terminals[0].spid, line.terminals[1].spid}));
        else
            EXPECT_TRUE(spidsSent.empty());
        EXPECT_EQ(sendingComplete, c.switchStyle == kSwitchEtsi);
    }
}

TEST(TrafficScenario, OneTerminalUsesOneDataLink)
{
    LineConfig line;
    line.logicalTerminals = 1;
    std::set<int> teis;
    // TEI management and broadcast frames are left out, since their TEI octet holds 127 and names
    // no data link.
    for (const SimEvent& e : Generate(Options(1, line), 100 * 60 * 5))
        if (IsFrame(e) && (e.data[0] >> 2) == 0 && (e.data[1] >> 1) != 127)
            teis.insert(e.data[1] >> 1);
    EXPECT_EQ(teis, (std::set<int>{64}));
}

TEST(TrafficScenario, UsesTheConfiguredNumbers)
{
    LineConfig line;
    line.terminals[0].directoryNumber = "3035550100";
    line.terminals[1].directoryNumber = "3035550101";
    std::set<std::string> own;
    for (const SimEvent& e : Generate(Options(2, line), 100 * 60 * 30)) {
        auto m = ParseQ931(e);
        if (!m || m->type != 0x05)
            continue;
        // Own number: the calling party of an outgoing call, the called party of an incoming one.
        std::uint8_t id = m->fromTe ? 0x6C : 0x70;
        // The calling number has two octets before its digits, 3 and 3a, the called number one.
        // Counting them in would put control octets in front of the digits.
        std::size_t offset = m->fromTe ? 2 : 1;  // after octets 3 (and 3a)
        const auto& b = m->bytes;
        // Starts behind the discriminator, the one-octet call reference with its length, and the
        // message type. The step uses each element's length octet, so it relies on a SETUP without
        // single-octet elements.
        for (std::size_t p = 4; p + 1 < b.size(); p += 2 + b[p + 1])
            if (b[p] == id)
                own.emplace(b.begin() + static_cast<long>(p + 2 + offset), b.begin() + static_cast<long>(p + 2 + b[p + 1]));
    }
    // Equality of the sets checks both directions: each terminal's number is used, and no other
    // number appears as the line's own.
    EXPECT_EQ(own, (std::set<std::string>{"3035550100", "3035550101"}));
}

TEST(TrafficScenario, OneSeedOneTrace)
{
    auto a = Generate(Options(7), 100 * 60 * 5);
    auto b = Generate(Options(7), 100 * 60 * 5);
    auto c = Generate(Options(8), 100 * 60 * 5);
    // Sizes are compared first so that the loop can index both lists safely.
    auto same = [](const std::vector<SimEvent>& x, const std::vector<SimEvent>& y) {
        if (x.size() != y.size())
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].tick != y[i].tick || x[i].type != y[i].type || x[i].data != y[i].data)
                return false;
        return true;
    };
    EXPECT_TRUE(same(a, b));
    // A different seed must give a different trace; otherwise the equality above would also hold
    // for a generator that ignores its seed.
    EXPECT_FALSE(same(a, c));
}

TEST(TrafficScenario, FramesDecodeAsWhatTheyAre)
{
    trace::FrameDecode decode;
    int layer3 = 0;
    for (const SimEvent& e : Generate(Options(3), 100 * 60 * 10)) {
        if (!IsFrame(e))
            continue;
        // One decode object is used for all frames, so it is cleared first; elements left from the
        // frame before would otherwise be checked again.
        decode.Clear();
        trace::DecodeLapdFrame(e.data, static_cast<std::uint8_t>(e.flags), trace::kDefaultOptionMask, decode);
        SCOPED_TRACE(::testing::Message() << "frame at " << e.tick);
        EXPECT_EQ(decode.source, e.FromTe() ? "TE" : "NT");
        const auto& f = e.data;
        std::uint8_t control = f[2];
        // The last letter of the address text is C for a command and R for a response, which the
        // branches below compare with what the frame must be.
        std::string address = std::string(decode.Text(decode.address));
        if ((f[0] >> 2) == 63) {
            EXPECT_TRUE(decode.teiManagement);
            EXPECT_EQ(decode.Text(decode.message).substr(0, 6), f[6] == 1 ? "ID_REQ" : "ID_ASN");
            EXPECT_EQ(address.back(), 'C');
        } else if ((control & 1) == 0) {
            EXPECT_EQ(decode.frameType, "I");
            EXPECT_EQ(address.back(), 'C');
            EXPECT_TRUE(decode.hasLayer3);
            EXPECT_FALSE(decode.Text(decode.messageName).empty());
            ++layer3;
        } else if ((control & 3) == 1) {
            EXPECT_EQ(decode.frameType, "RR");
            // Among RR frames just the terminal's idle poll is a command; a network RR with the
            // same bit set is the final response to it.
            bool poll = e.FromTe() && (f[3] & 1);
            EXPECT_EQ(address.back(), poll ? 'C' : 'R');
        } else if ((control & 0xEF) == 0x6F) {
            // The decoder's name for a SABME has four letters.
            EXPECT_EQ(decode.frameType, "SABE");
            EXPECT_EQ(address.back(), 'C');
        } else if ((control & 0xEF) == 0x63) {
            EXPECT_EQ(decode.frameType, "UA");
            EXPECT_EQ(address.back(), 'R');
        } else {
            // What remains is UI outside TEI management, which in this traffic is the network's
            // broadcast call offer; hence the firm expectation of a SETUP.
            EXPECT_EQ(decode.frameType, "UI");
            EXPECT_TRUE(decode.hasLayer3);
            EXPECT_EQ(decode.Text(decode.messageName), "SETUP");
            EXPECT_EQ(decode.Text(decode.callRef)[0], 'O') << "offered by the network, which chose the reference";
        }
        for (const trace::ElementDecode& element : decode.elements) {
            EXPECT_EQ(element.codeset, 0);
            EXPECT_GT(element.length, 0);
            // SPID and endpoint identifier are national elements the decoder's table does not name.
            bool national = element.identifier == kIeSpid || element.identifier == kIeEndpointIdentifier;
            // The comparison works both ways: a national element must be shown as undefined, and
            // any other element must have a name.
            EXPECT_EQ(element.name.find("UNDEFINED") != std::string_view::npos, national) << int(element.identifier);
        }
        if (decode.Text(decode.messageName) == "SETUP") {
            std::set<std::string> names;
            // Element names are padded with blanks, which are cut before the comparison. For a
            // name of nothing but blanks find_last_not_of gives npos, and adding 1 wraps to 0, so
            // the result is empty.
            for (const trace::ElementDecode& element : decode.elements)
                names.emplace(element.name.substr(0, element.name.find_last_not_of(' ') + 1));
            for (const char* name : {"BEARER CAPABIL", "CHANNEL ID", "CALLING NUMBER", "CALLED NUMBER"})
                EXPECT_TRUE(names.count(name)) << name;
        }
    }
    EXPECT_GT(layer3, 100);
}

// ---- The line model watching the traffic ------------------------------------------------------

TEST(LineModel, FollowsTheLineComingUp)
{
    LineConfig line;
    LineModel model(line);
    TrafficScenario::Options options = Options(1);
    options.kind = ScenarioKind::Idle;  // no call on link 1 puts off its first idle poll
    std::vector<std::uint8_t> link1States;
    std::vector<std::uint8_t> link1Layer3;
    std::vector<std::uint8_t> lineCodes;
    for (const SimEvent& e : Generate(options, 100 * 15)) {
        model.Observe(e);
        // Stores a value when it differs from the last one stored, so 6, 6, 7, 7, 6 becomes 6, 7,
        // 6. The lists show the order of states and not how long each lasted.
        auto note = [](std::vector<std::uint8_t>& list, std::uint8_t value) {
            if (list.empty() || list.back() != value)
                list.push_back(value);
        };
        // The states are sampled after each event, so a step appears in the list when some event
        // leaves the model in it.
        note(link1States, model.Link(1).layer2);
        note(link1Layer3, model.Link(1).layer3);
        note(lineCodes, model.LineStatusCode());
    }
    // TEI unassigned, awaiting TEI, assigned, awaiting establishment, established, then idle polls
    // passing through timer recovery.
    EXPECT_EQ(link1States, (std::vector<std::uint8_t>{0, 1, 3, 4, 6, 7, 6}));
    EXPECT_EQ(link1Layer3, (std::vector<std::uint8_t>{0, 1, 3}));
    EXPECT_EQ(lineCodes, (std::vector<std::uint8_t>{0, 1, 2, 3}));
    EXPECT_EQ(model.Link(1).tei, 64);
    EXPECT_EQ(model.Link(2).tei, 65);
}

TEST(LineModel, TerminalWithoutSpidIsNotInitialised)
{
    LineConfig line;
    line.terminals[1].spid.clear();
    // The missing SPID must lead to the same end whether the model follows the start of the line
    // or takes it over in service.
    for (ScenarioKind kind : {ScenarioKind::BringUp, ScenarioKind::Calls}) {
        SCOPED_TRACE(kind == ScenarioKind::Calls ? "in service" : "bring-up");
        LineModel model(line);
        for (const SimEvent& e : Generate(Options(1, line, kind), 100 * 15))
            model.Observe(e);
        EXPECT_EQ(model.Link(1).layer3, protocol::kL3Active);
        EXPECT_EQ(model.Link(2).layer3, protocol::kL3NotInitialized);
        // Link 1 has reached layer 3, but the code for the line stays at layer 2 while the other
        // terminal is not initialised.
        EXPECT_EQ(model.LineStatusCode(), protocol::kLineLayer2Active);
    }
}

TEST(LineModel, AdoptsDataLinksOfATraceThatStartsLate)
{
    LineModel model(LineConfig{});
    std::vector<SimEvent> events = Generate(Options(1, {}, ScenarioKind::BringUp), 100 * 60);
    // Drop everything up to the last TEI assignment, as if the trace had been started late: the
    // activation of layer 1 is not seen either, the frames tell that it is active.
    std::size_t start = 0;
    // The index is overwritten at each management frame, so after the loop it points just behind
    // the last one.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (IsFrame(events[i]) && (events[i].data[0] >> 2) == 63)
            start = i + 1;
    for (std::size_t i = start; i < events.size(); ++i)
        model.Observe(events[i]);
    EXPECT_EQ(model.FState(), kFStateActivated);
    EXPECT_NE(model.LineStatusCode(), protocol::kLineLayer1Inactive);
    // Compared as a set, because the order in which the model meets the two TEIs decides which
    // link gets which.
    EXPECT_EQ((std::set<int>{model.Link(1).tei, model.Link(2).tei}), (std::set<int>{64, 65}));
    // At least, not equal: an idle poll may be under way when the trace ends, and timer recovery
    // is the state above established.
    EXPECT_GE(model.Link(1).layer2, protocol::kL2MultipleFrameEstablished);
    EXPECT_GE(model.Link(2).layer2, protocol::kL2MultipleFrameEstablished);
    EXPECT_GT(model.Link(1).counters.inPacketTotal + model.Link(2).counters.inPacketTotal, 0u);
}

TEST(LineModel, TakesOverTheLineFoundInService)
{
    TrafficScenario::Options options = Options(1);
    const std::vector<SimEvent> events = Generate(options, 100 * 60 * 30);
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events[0].type, kInternalInService) << "the state of the line comes first";
    EXPECT_EQ(events[0].tick, 0u);
    LineModel model(options.line);
    // The model sees the first event alone. Everything checked from here to the up time must
    // therefore come from that one event and not from the traffic after it.
    model.Observe(events[0]);

    EXPECT_EQ(model.FState(), kFStateActivated);
    EXPECT_EQ(model.LineStatusCode(), protocol::kLineLayer3Active);
    const auto status = model.LineStatusBlock();
    EXPECT_EQ(status[protocol::kLineStatusOffReceive], protocol::kReceiveInfo4);
    EXPECT_EQ(status[protocol::kLineStatusOffTransmit], protocol::kTransmitInfo3);
    for (unsigned link = 1; link <= 2; ++link) {
        SCOPED_TRACE(link);
        // Links are numbered from 1 and TEIs from 64, so link 1 has 64 and link 2 has 65.
        EXPECT_EQ(model.Link(link).tei, 63 + static_cast<int>(link));
        EXPECT_EQ(model.Link(link).layer2, protocol::kL2MultipleFrameEstablished);
        EXPECT_EQ(model.Link(link).layer3, protocol::kL3Active);
    }
    // The adapter has been up for the hours of service.
    EXPECT_GE(model.UpTime(), options.serviceSeconds * kTicksPerSecond);
    // The adapter may have started before the line, but by less than an hour.
    EXPECT_LT(model.UpTime(), (options.serviceSeconds + 3600) * kTicksPerSecond);

    // Its traffic goes on without a bring-up: no layer-1 event, no TEI request, no SABME.
    for (const SimEvent& e : events) {
        EXPECT_NE(e.type, tracefile::kEventLayer1) << "at " << e.tick;
        if (IsFrame(e)) {
            EXPECT_NE(e.data[0] >> 2, 63) << "TEI management at " << e.tick;
            EXPECT_NE(e.data[2] & 0xEF, 0x6F) << "SABME at " << e.tick;
        }
    }
    // And nothing for the first moments, so that a request right after opening finds it as it is.
    ASSERT_GT(events.size(), 1u);
    EXPECT_GE(events[1].tick, TrafficScenario::kQuietTicks);
}

// What the counters of a line in service say about each other: a running count of hours, frames
// both ways in step, few damaged ones.
TEST(LineModel, TheCountersOfALineInServiceAgree)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TrafficScenario::Options options = Options(seed);
        // The scenario is used directly because its first event is all the model needs; the
        // counters are read before any traffic adds to them.
        TrafficScenario scenario(options);
        LineModel model(options.line);
        ASSERT_NE(scenario.Peek(), nullptr);
        model.Observe(*scenario.Peek());
        const auto line = model.LineStatisticsBlock();
        const FieldReader lineStats(line);
        const std::uint32_t framesIn = lineStats.Le32(protocol::kLineStatsOffFramesIn).value_or(0);
        const std::uint32_t framesOut = lineStats.Le32(protocol::kLineStatsOffFramesOut).value_or(0);
        const std::uint32_t lineChanged = lineStats.Le32(protocol::kLineStatsOffLastChange).value_or(0);
        std::uint32_t linkFramesIn = 0;
        std::uint32_t linkFramesOut = 0;
        for (unsigned link = 1; link <= 2; ++link) {
            SCOPED_TRACE(link);
            const auto block = model.LinkStatisticsBlock(link);
            const FieldReader stats(block);
            // A field outside the block reads as 0, which then fails relations such as the one on
            // frames per 20 s.
            auto value = [&](std::size_t offset) { return stats.Le32(offset).value_or(0); };
            const std::uint32_t inTotal = value(protocol::kLinkStatsOffInPacketTotal);
            const std::uint32_t outTotal = value(protocol::kLinkStatsOffOutPacketTotal);
            linkFramesIn += inTotal;
            linkFramesOut += outTotal;
            // Each relation is worked out while the table is built and then reported under its own
            // name, so one failure does not hide the others. Two examples of the limits: totals of
            // 1000 and 900 are within a tenth, 1000 and 899 are not; with 1000 frames in, at most
            // 9 may be damaged or stray.
            const struct {
                const char* relation;
                bool holds;
            } relations[] = {
                {"a frame at least every 20 s of service", inTotal >= options.serviceSeconds / 20},
                {"I frames are some of all frames, in", value(protocol::kLinkStatsOffInPackets) <= inTotal},
                {"I frames are some of all frames, out", value(protocol::kLinkStatsOffOutPackets) <= outTotal},
                {"calls carry I frames both ways", value(protocol::kLinkStatsOffInPackets) > inTotal / 5 &&
                                                       value(protocol::kLinkStatsOffOutPackets) > outTotal / 5},
                {"every frame acknowledged: in and out within a tenth",
                 std::max(inTotal, outTotal) - std::min(inTotal, outTotal) <= std::max(inTotal, outTotal) / 10},
                {"3 to 264 octets a frame, in", value(protocol::kLinkStatsOffInOctets) >= 3 * inTotal &&
                                                    value(protocol::kLinkStatsOffInOctets) <= 264 * inTotal},
                {"3 to 264 octets a frame, out", value(protocol::kLinkStatsOffOutOctets) >= 3 * outTotal &&
                                                     value(protocol::kLinkStatsOffOutOctets) <= 264 * outTotal},
                {"damaged or stray frames under 1 %",
                 100 * (value(protocol::kLinkStatsOffInErrors) + value(protocol::kLinkStatsOffInDiscards)) < inTotal},
                {"nothing lost on the way out", value(protocol::kLinkStatsOffOutErrors) == 0 &&
                                                    value(protocol::kLinkStatsOffOutDiscards) == 0},
                {"the link changed after the line came up, before now",
                 value(protocol::kLinkStatsOffLastChange) > lineChanged &&
                     value(protocol::kLinkStatsOffLastChange) <= model.UpTime()},
            };
            for (const auto& r : relations)
                EXPECT_TRUE(r.holds) << r.relation;
        }
        // Beyond the links' frames, the line counts the TEI requests of each terminal (out) and
        // their assignments and the offered calls (in).
        EXPECT_EQ(framesOut, linkFramesOut + 2);
        // Two of the extra frames are the TEI assignments. The comparison is strict because
        // broadcast call offers belong to no link and at least one must have been counted.
        EXPECT_GT(framesIn, linkFramesIn + 2);
        EXPECT_LT(lineChanged, 10 * kTicksPerSecond) << "the line came up once, soon after the adapter";
    }
}

}  // namespace
}  // namespace tovik::test
