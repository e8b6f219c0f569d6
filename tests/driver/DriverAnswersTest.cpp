// Every management message is answered once, in the header it came with, carrying the status and
// statistics blocks of a line that moves.

#include "tests/driver/DriverTestSupport.h"

#include "driver/FrameBuilder.h"
#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

namespace tovik::test {
namespace {

using namespace tovik::driver;

// Puts the data straight behind the header. Either part may be empty, and the header's own fields
// are left as they were built.
std::vector<std::uint8_t> WithData(const std::vector<std::uint8_t>& header, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> message(header.size() + data.size());
    std::copy(header.begin(), header.end(), message.begin());
    std::copy(data.begin(), data.end(), message.begin() + static_cast<long>(header.size()));
    return message;
}

// The link configuration body for texts "ab" and "1234567" (first, second).
std::vector<std::uint8_t> LinkConfigBody()
{
    // Each text follows its length: 7 before the digits and 2 before "ab". The element with the
    // second text stands first. The elements take 20 bytes in all.
    const std::uint8_t elements[] = {0xFA, 7, '1', '2', '3', '4', '5', '6', '7', 0, 0, 0,
                                     0xFB, 0, 0,   0,   0xFC, 2,  'a', 'b'};
    // The zero fill also supplies the trailer, which is not written below.
    std::vector<std::uint8_t> body(protocol::kLinkConfigFixedSize + sizeof elements + protocol::kLinkConfigTrailerSize, 0);
    std::memcpy(body.data(), protocol::kLinkConfigFixed, protocol::kLinkConfigFixedSize);
    std::memcpy(body.data() + protocol::kLinkConfigFixedSize, elements, sizeof elements);
    return body;
}

// Reads a little-endian word from the answer's data. Data that is too short marks the test as
// failed and gives 0; an ASSERT cannot be used here because the function returns a value.
std::uint32_t Word(const ReadMessage& message, std::size_t dataOffset)
{
    std::optional<std::uint32_t> word = FieldReader(message.Data()).Le32(dataOffset);
    EXPECT_TRUE(word) << "the answer's data ends before offset " << dataOffset;
    return word.value_or(0);
}

// Sends accepted and refused requests through one session, so their order matters: line and link
// queries come before the line is disabled, and GSM close is followed by GSM open. A refusal is an
// answer too, with the header, no data and a status other than zero.
TEST(DriverAnswers, EveryRequestIsAnsweredOnceInItsHeaderLayout)
{
    std::vector<std::uint8_t> badAddressing = protocol::BuildLineMessage(protocol::kOpLineGetStatus);
    WriteLe32(badAddressing.data() + protocol::kMsgOffAddressing, 0x12);
    std::vector<std::uint8_t> brokenBody = LinkConfigBody();
    // One changed byte separates this body from the one that the "link configuration" case expects
    // to be accepted.
    brokenBody[8] = 0xFB;

    struct Case {
        const char* what;
        std::vector<std::uint8_t> message;
        // Used twice: as the header length expected in the answer, and as the number of request
        // bytes compared with it.
        std::uint16_t headerLength;
        std::uint16_t dataLength;
        std::uint32_t status;
    };
    const Case cases[] = {
        {"line status", protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, protocol::kLineStatusMinSize, 0},
        {"link 1 status", protocol::BuildLineMessage(protocol::kOpLinkGetStatus, 1), 16, protocol::kLinkStatusMinSize, 0},
        {"link 2 status", protocol::BuildLineMessage(protocol::kOpLinkGetStatus, 2), 16, protocol::kLinkStatusMinSize, 0},
        {"line statistics", protocol::BuildLineMessage(protocol::kOpLineGetStatistics), 16, protocol::kLineStatsSize, 0},
        {"link 1 statistics", protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 1), 16, protocol::kLinkStatsSize, 0},
        {"link 2 statistics", protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 2), 16, protocol::kLinkStatsSize, 0},
        {"zero line statistics", protocol::BuildLineMessage(protocol::kOpLineZeroStatistics), 16, 0, 0},
        {"zero link 2 statistics", protocol::BuildLineMessage(protocol::kOpLinkZeroStatistics, 2), 16, 0, 0},
        {"line enable", protocol::BuildLineMessage(protocol::kOpLineEnable), 16, 0, 0},
        {"line configuration", WithData(protocol::BuildLineMessage(protocol::kOpLineSetConfig), {0x45, 0x23, 0, 0}), 16, 0, 0},
        {"link configuration", WithData(protocol::BuildLineMessage(protocol::kOpLinkSetConfig, 1), LinkConfigBody()), 16, 0, 0},
        {"trace enable", protocol::BuildTraceControlMessage(protocol::kTraceMaskAscii), 20, 0, 0},
        {"trace disable", protocol::BuildTraceControlMessage(0), 20, 0, 0},
        {"GSM close", protocol::BuildGsmMessage(protocol::kGsmClose), 12, 0, 0},
        {"GSM open", protocol::BuildGsmOpenMessage(), 12, 8, 0},
        {"line disable", protocol::BuildLineMessage(protocol::kOpLineDisable), 16, 0, 0},
        {"unknown opcode", protocol::BuildLineMessage(0x9A00), 16, 0, kStatusUnknownOpcode},
        {"unknown GSM command", protocol::BuildGsmMessage(3), 12, 0, kStatusUnknownOpcode},
        {"link 3", protocol::BuildLineMessage(protocol::kOpLinkGetStatus, 3), 16, 0, kStatusBadLink},
        {"link statistics of the line", protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 0), 16, 0, kStatusBadLink},
        {"addressing without 0x11", badAddressing, 16, 0, kStatusBadParameter},
        {"line configuration without its word", protocol::BuildLineMessage(protocol::kOpLineSetConfig), 16, 0, kStatusBadParameter},
        {"link configuration out of order", WithData(protocol::BuildLineMessage(protocol::kOpLinkSetConfig, 2), brokenBody), 16, 0,
         kStatusBadParameter},
        {"trace control with a line header", protocol::BuildLineMessage(protocol::kOpLineTraceControl), 16, 0, kStatusBadParameter},
    };

    DriverSession session(FastConfig());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadMessage answer;
        // The checks below read the answer, so a failed exchange ends the test here instead of
        // comparing an empty message.
        ASSERT_TRUE(session.Exchange(c.message, c.headerLength, answer));
        EXPECT_EQ(answer.headerLength, c.headerLength);
        EXPECT_EQ(answer.dataLength, c.dataLength);
        EXPECT_EQ(answer.Status(), c.status);
        // The header comes back as it was sent, but for the status word.
        std::vector<std::uint8_t> header(answer.bytes.begin(), answer.bytes.begin() + answer.headerLength);
        // Data sent behind the header is cut off, since the answer does not have to repeat it.
        std::vector<std::uint8_t> sent(c.message.begin(), c.message.begin() + c.headerLength);
        // Clearing the word in the answer is enough, because the requests are built with a zero
        // status.
        std::memset(header.data() + protocol::kMsgOffStatus, 0, 4);
        EXPECT_EQ(header, sent);
    }
    EXPECT_FALSE(session.Next(1000)) << "no answer beyond one per request";
}

// Asks for the status at three points: before activation, once INFO 4 is received, and after both
// terminals have their endpoint answers. The trace tells the test when each point is reached, so
// it needs no fixed waits.
TEST(DriverAnswers, StatusFollowsTheLineAsItComesUp)
{
    DriverSession session(FastConfig(ScenarioKind::Idle));
    ReadMessage answer;
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    auto data = answer.Data();
    EXPECT_EQ(data[protocol::kLineStatusOffCode], protocol::kLineLayer1Inactive) << "layer 1 starts half a second in";
    EXPECT_EQ(data[protocol::kLineStatusOffReceive], protocol::kReceiveInfo0);

    ASSERT_TRUE(session.EnableTrace());
    ASSERT_TRUE(session.ReadTraceUntil([](const TraceEvent& e) {
        return e.type == tracefile::kEventLayer1 && e.data[0] == protocol::kReceiveInfo4;
    }));
    // The line runs ahead of the reader a little: what the exchange passes over counts too.
    std::vector<TraceEvent> passed;
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer, &passed));
    data = answer.Data();
    // The data links may already be coming up when the status is read, so the code may have moved
    // past layer 1; the exact value is checked further down.
    EXPECT_GE(data[protocol::kLineStatusOffCode], protocol::kLineLayer1Active);
    EXPECT_EQ(data[protocol::kLineStatusOffReceive], protocol::kReceiveInfo4);
    EXPECT_EQ(data[protocol::kLineStatusOffTransmit], protocol::kTransmitInfo3);

    // Two endpoint answers are awaited, one for each terminal.
    int answers = 0;
    for (const TraceEvent& e : passed)
        answers += IsEndpointAnswer(e) ? 1 : 0;
    // Answers seen during the exchange are counted first. If both had come by then, another read
    // would wait for one that is not due; if one had, the next match makes two and ends the read.
    if (answers < 2) {
        ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) { return IsEndpointAnswer(e) && ++answers == 2; }));
    }
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffCode], protocol::kLineLayer3Active);
    for (unsigned link : {1u, 2u}) {
        ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatus, link), 16, answer));
        // A link may already be in a state beyond the established one, so the code is a lower
        // bound here.
        EXPECT_GE(answer.Data()[protocol::kLinkStatusOffLayer2], protocol::kL2MultipleFrameEstablished) << "link " << link;
        EXPECT_EQ(answer.Data()[protocol::kLinkStatusOffLayer3], protocol::kL3Active) << "link " << link;
    }
}

// What the trace shows of one terminal's call control link, to be held against the driver's own
// counters. In and out are seen from the terminal: frames from the network count as in.
struct LinkTraffic {
    std::uint32_t fromTe = 0;
    std::uint32_t fromNt = 0;
    std::uint32_t octetsIn = 0;
    // Time of the latest poll response in trace units, where 100 make a second; zero if there was
    // none.
    std::uint32_t lastPoll = 0;
};

// Counts the frames of one TEI. TEI management runs under another SAPI and is left out, as the
// link's counters do not include it.
LinkTraffic CountLink(const std::vector<TraceEvent>& seen, int tei)
{
    LinkTraffic traffic;
    for (const TraceEvent& e : seen) {
        // The type is tested first, so the address is read from D channel frames alone. The SAPI
        // fills the upper six bits of the first octet, hence the shift by two.
        if (e.type != tracefile::kEventDChannel || Tei(e) != tei || (e.data[0] >> 2) != kSapiCallControl)
            continue;
        // The lowest direction bit is set for frames from the network, and those alone add to the
        // octets.
        ++((e.direction & 1) ? traffic.fromNt : traffic.fromTe);
        if (e.direction & 1)
            traffic.octetsIn += static_cast<std::uint32_t>(e.data.size());
        if (IsPollResponse(e))
            traffic.lastPoll = e.time;
    }
    return traffic;
}

// A line in service: up at once, as after hours of service, its counters running on from there.
TEST(DriverAnswers, ALineInServiceIsUpWhenTheAdapterIsOpened)
{
    DriverSession session(FastConfig(ScenarioKind::Calls));
    ReadMessage answer;
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffCode], protocol::kLineLayer3Active);
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffFState], kFStateActivated);
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffReceive], protocol::kReceiveInfo4);
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffTransmit], protocol::kTransmitInfo3);
    // Indexed by link number, 1 or 2, so the first element stays zero.
    std::uint32_t inTotal[3] = {};
    for (unsigned link : {1u, 2u}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatus, link), 16, answer));
        // Link 1 has the first automatic TEI and link 2 the one after it.
        EXPECT_EQ(answer.Data()[protocol::kLinkStatusOffTei], kTeiFirstAutomatic + link - 1);
        EXPECT_EQ(answer.Data()[protocol::kLinkStatusOffLayer2], protocol::kL2MultipleFrameEstablished);
        EXPECT_EQ(answer.Data()[protocol::kLinkStatusOffLayer3], protocol::kL3Active);
        ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, link), 16, answer));
        inTotal[link] = Word(answer, protocol::kLinkStatsOffInPacketTotal);
        EXPECT_GT(inTotal[link], 1000u) << "hours of traffic";
    }
    // The counters go on from the running count: by the frames the trace shows.
    ASSERT_TRUE(session.EnableTrace(protocol::kTraceMaskDChannel));
    std::vector<TraceEvent> seen;
    // The condition looks at how much has been collected, not at the event, and stops once thirty
    // are there.
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent&) { return seen.size() >= 30; }, &seen));
    std::vector<TraceEvent> passed;
    // Frames that arrive ahead of the answer are already in the counter it carries, so they are
    // collected and added to the others before counting.
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 1), 16, answer, &passed));
    seen.insert(seen.end(), passed.begin(), passed.end());
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffInPacketTotal),
              inTotal[1] + CountLink(seen, kTeiFirstAutomatic).fromNt);
}

// BringUp: the same line watched from its activation on.
TEST(DriverAnswers, BringUpShowsTheLineComingUp)
{
    DriverSession session(FastConfig(ScenarioKind::BringUp));
    ASSERT_TRUE(session.EnableTrace(protocol::kTraceMaskDChannel | protocol::kTraceMaskLayer1));
    std::vector<std::string> steps;
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) {
        if (e.type == tracefile::kEventLayer1)
            steps.push_back("F" + std::to_string(e.data.at(kLayer1OffFState)));
        else if (IsTeiMessage(e, TeiMessage::Request))
            steps.push_back("ID_REQ");
        else if (IsTeiMessage(e, TeiMessage::Assigned))
            steps.push_back("ID_ASN");
        else if (IsUFrame(e, static_cast<std::uint8_t>(UnnumberedType::SABME)))
            steps.push_back("SABME");
        else if (IsUFrame(e, static_cast<std::uint8_t>(UnnumberedType::UA)))
            steps.push_back("UA");
        return steps.size() == 7;
    }));
    // INFO 1 sent (F4), INFO 2 heard (F6), INFO 4 heard (F7); the first terminal's TEI and link.
    EXPECT_EQ(steps, (std::vector<std::string>{"F4", "F6", "F7", "ID_REQ", "ID_ASN", "SABME", "UA"}));
}

// Holds the driver's counters against the frames in the trace, zeroes link 2 and the line, checks
// what was and was not cleared, and then compares again with fresh traffic.
TEST(DriverAnswers, CountersGrowWithTrafficAndZeroOnRequest)
{
    constexpr int kLink2Tei = kTeiFirstAutomatic + 1;
    DriverSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_TRUE(session.EnableTrace(protocol::kTraceMaskDChannel));
    // Up to the second terminal's first idle poll; the line is quiet for seconds after a poll.
    std::vector<TraceEvent> seen;
    // Stopping right after a poll leaves a quiet stretch in which the counters do not move between
    // the requests below.
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) { return IsPollResponse(e) && Tei(e) == kLink2Tei; },
                                       &seen));
    ReadMessage answer;
    // Without a trace the clock follows the real one; what the line ran ahead is drained here.
    ASSERT_TRUE(session.Exchange(protocol::BuildTraceControlMessage(0), 20, answer, &seen));
    // Counted after the trace is switched off, so that frames drained by that exchange are
    // included.
    LinkTraffic traffic = CountLink(seen, kLink2Tei);

    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 2), 16, answer));
    // The totals cover every frame of the link, supervisory ones too, while the packet counters
    // further down stand at one each way.
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffOutPacketTotal), traffic.fromTe);
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffInPacketTotal), traffic.fromNt);
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffInOctets), traffic.octetsIn);
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffInPackets), 1u) << "the endpoint identifier answer";
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffOutPackets), 1u) << "the SPID";
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffMtu), 260u);
    EXPECT_EQ(answer.Data()[protocol::kLinkStatsOffType], protocol::kLinkTypeLapd);
    // The link last changed when a poll's answer ended timer recovery.
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffLastChange), traffic.lastPoll);

    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatistics), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLineStatsOffType], protocol::kLineTypeST);
    // The first word of the line's statistics is a running count: above zero here, and zero after
    // the line's statistics are cleared below.
    EXPECT_GT(Word(answer, 0), 0u);
    EXPECT_GT(Word(answer, protocol::kLineStatsOffLastChange), 0u);

    // Link 2 and the line are zeroed by separate requests, and link 1 by neither, so it can show
    // that a request clears no more than it names.
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkZeroStatistics, 2), 16, answer));
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineZeroStatistics), 16, answer));
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 2), 16, answer));
    // Walks the 32-bit counters four bytes at a time, the last one included. The time of the last
    // change is not among them and must survive.
    for (std::size_t offset = protocol::kLinkStatsOffInOctets; offset <= protocol::kLinkStatsOffOutErrors; offset += 4)
        EXPECT_EQ(Word(answer, offset), 0u) << "counter at " << offset;
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffLastChange), traffic.lastPoll) << "zeroing is no change of the link";
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 1), 16, answer));
    EXPECT_GT(Word(answer, protocol::kLinkStatsOffOutPacketTotal), 0u) << "link 1 keeps its counters";
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatistics), 16, answer));
    EXPECT_EQ(Word(answer, 0), 0u);

    // Traffic after the zeroing counts from zero again.
    seen.clear();
    ASSERT_TRUE(session.EnableTrace(protocol::kTraceMaskDChannel));
    // The second idle poll after the zeroing is a second sure sign of traffic on the link, and
    // again a quiet moment to read the counters.
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) { return IsPollResponse(e) && Tei(e) == kLink2Tei; },
                                       &seen));
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 2), 16, answer, &seen));
    traffic = CountLink(seen, kLink2Tei);
    // Without at least one frame the two comparisons below could pass as zero against zero.
    EXPECT_GE(traffic.fromTe, 1u);
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffOutPacketTotal), traffic.fromTe);
    EXPECT_EQ(Word(answer, protocol::kLinkStatsOffInPacketTotal), traffic.fromNt);
}

// Carries nothing but the scenario, so that the same steps run on both kinds of line.
class LineDisableAndEnable : public ::testing::TestWithParam<ScenarioKind> {};

// On a line that came up while it was watched, and on one found in service.
TEST_P(LineDisableAndEnable, TakeLayer1DownAndBringItBack)
{
    DriverSession session(FastConfig(GetParam()));
    ASSERT_TRUE(session.EnableTrace());
    int answers = 0;
    if (GetParam() != ScenarioKind::Calls) {
        ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) { return IsEndpointAnswer(e) && ++answers == 2; }));
    }

    ReadMessage answer;
    std::vector<TraceEvent> seen;
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineDisable), 16, answer, &seen));
    ASSERT_TRUE(session.ReadTraceUntil([](const TraceEvent& e) { return e.type == tracefile::kEventLayer1; }, &seen));
    EXPECT_EQ(seen.back().data[0], protocol::kReceiveInfo0);
    EXPECT_EQ(seen.back().data[1], protocol::kTransmitInfo0);
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffCode], protocol::kLineLayer1Inactive);
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatus, 1), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLinkStatusOffLayer2], protocol::kL2TeiAssigned) << "the TEI outlives layer 1";
    EXPECT_EQ(answer.Data()[protocol::kLinkStatusOffLayer3], protocol::kL3Inactive);

    seen.clear();
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineEnable), 16, answer));
    answers = 0;
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) { return IsEndpointAnswer(e) && ++answers == 2; },
                                       &seen));
    bool askedForTei = false;
    bool establishedAgain = false;
    for (const TraceEvent& e : seen) {
        askedForTei = askedForTei || IsTeiMessage(e, TeiMessage::Request);
        establishedAgain = establishedAgain || IsUFrame(e, static_cast<std::uint8_t>(UnnumberedType::SABME));
    }
    EXPECT_FALSE(askedForTei);
    EXPECT_TRUE(establishedAgain);
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffCode], protocol::kLineLayer3Active);
}

INSTANTIATE_TEST_SUITE_P(DriverAnswers, LineDisableAndEnable, ::testing::Values(ScenarioKind::Idle, ScenarioKind::Calls),
                         [](const ::testing::TestParamInfo<ScenarioKind>& param) {
                             // The test framework wants a unique name for each parameter. A
                             // further scenario would need a branch of its own, or it would also
                             // be called "Idle".
                             return param.param == ScenarioKind::Calls ? "InService" : "Idle";
                         });

// The terminal sends INFO 1 and hears nothing back, so the one layer 1 event is followed by
// silence.
TEST(DriverAnswers, LineDownScenarioNeverHearsTheNetwork)
{
    DriverSession session(FastConfig(ScenarioKind::LineDown));
    ASSERT_TRUE(session.EnableTrace(protocol::kTraceMaskLayer1));
    ASSERT_TRUE(session.ReadTraceUntil([](const TraceEvent& e) { return e.type == tracefile::kEventLayer1; }));
    ReadMessage answer;
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffCode], protocol::kLineLayer1Inactive);
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffReceive], protocol::kReceiveInfo0);
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffTransmit], protocol::kTransmitInfo1);
    EXPECT_FALSE(session.Next(1000));
}

// Opens a fresh session for each mask and collects the types that appear, so a missing type and an
// unwanted one both fail the case.
TEST(DriverAnswers, TraceMaskSelectsTheEventKinds)
{
    struct Case {
        std::uint32_t mask;
        std::vector<std::uint32_t> types;
    };
    const Case cases[] = {
        {protocol::kTraceMaskDChannel, {tracefile::kEventDChannel}},
        {protocol::kTraceMaskAscii, {tracefile::kEventAscii}},
        {protocol::kTraceMaskLayer1, {tracefile::kEventLayer1}},
        {protocol::kTraceMaskDChannel | protocol::kTraceMaskLayer1, {tracefile::kEventDChannel, tracefile::kEventLayer1}},
        {protocol::kTraceMaskAll, {tracefile::kEventDChannel, tracefile::kEventAscii, tracefile::kEventLayer1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        DriverSession session(FastConfig(ScenarioKind::Idle));
        ASSERT_TRUE(session.EnableTrace(c.mask));
        // The set drops repeats and sorts by value, so the types in a case must be listed in
        // ascending order to match.
        std::set<std::uint32_t> types;
        // The first twelve seconds: activation, data links, the first idle polls.
        while (auto message = session.Next(1000)) {
            auto event = AsTraceEvent(*message);
            ASSERT_TRUE(event);
            // Times count hundredths of a second: 1200 is twelve seconds. The event that passes
            // the limit is not recorded.
            if (event->time > 1200)
                break;
            types.insert(event->type);
            // With layer 1 alone selected, INFO 4 completes the activation, and stopping there
            // avoids waiting for events that may not come. The mask is tested first, so the data
            // is read as a layer 1 event only when it is one.
            if (c.mask == protocol::kTraceMaskLayer1 && event->data[0] == protocol::kReceiveInfo4)
                break;
        }
        EXPECT_EQ(std::vector<std::uint32_t>(types.begin(), types.end()), c.types);
    }
}

// Checks the layout of each event over the first minute of line time, for the kinds of event that
// the full trace carries.
TEST(DriverAnswers, TraceEventsAreLaidOutAsTheRecordWritersReadThem)
{
    DriverSession session(FastConfig());
    ASSERT_TRUE(session.EnableTrace());
    std::vector<TraceEvent> seen;
    ASSERT_TRUE(session.ReadTraceUntil([](const TraceEvent& e) { return e.time > 6000; }, &seen));
    std::uint32_t lastTime = 0;
    for (const TraceEvent& e : seen) {
        EXPECT_EQ(e.raw.headerLength, tracefile::kEventHeaderSize);
        // The length in the raw header must agree with the data that was taken out of the message.
        EXPECT_EQ(e.raw.dataLength, e.data.size());
        EXPECT_LE(e.raw.bytes.size(), protocol::kMaxReadMessage);
        EXPECT_EQ(e.channel & 0x7, 0u);
        // Events may share a time but must not go back.
        EXPECT_GE(e.time, lastTime);
        lastTime = e.time;
        if (e.type == tracefile::kEventDChannel) {
            EXPECT_TRUE(e.direction == kDirectionFromTe || e.direction == kDirectionFromNt);
            // The shortest LAPD frame has two address octets and one control octet.
            EXPECT_GE(e.data.size(), 3u);
            EXPECT_LE(e.data.size(), 280u);
        }
    }
}

// Runs the line for five seconds, closes it, and opens it again, to show that closing stops the
// trace and that opening starts the clock over.
TEST(DriverAnswers, GsmCloseEndsTheTraceAndTheLine)
{
    // The line's activation shows that it starts again.
    DriverSession session(FastConfig(ScenarioKind::BringUp));
    ASSERT_TRUE(session.EnableTrace());
    ASSERT_TRUE(session.ReadTraceUntil([](const TraceEvent& e) { return e.time > 500; }));
    ReadMessage answer;
    ASSERT_TRUE(session.Exchange(protocol::BuildGsmMessage(protocol::kGsmClose), 12, answer));
    // The trace was on and the line active, so silence here means that the close stopped both.
    EXPECT_FALSE(session.Next(1000));
    // Requests are still answered after the close; the content of this answer is not checked.
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    // A new GSM open starts the line afresh.
    ASSERT_TRUE(session.Exchange(protocol::BuildGsmOpenMessage(), 12, answer));
    // The trace has to be switched on again, as the close ended the earlier one.
    ASSERT_TRUE(session.EnableTrace());
    auto first = session.Next();
    ASSERT_TRUE(first);
    auto event = AsTraceEvent(*first);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, tracefile::kEventLayer1);
    // Half a second on a new clock. The earlier run had passed 500, so a clock that went on would
    // show a larger time.
    EXPECT_EQ(event->time, 50u);
}

}  // namespace
}  // namespace tovik::test

namespace tovik::test {
namespace {

using namespace tovik::driver;

// The first ten seconds of the line, as (time, type, data).
std::vector<std::tuple<std::uint32_t, std::uint32_t, std::vector<std::uint8_t>>> FirstSeconds(std::uint32_t speed)
{
    DriverConfig config = FastConfig(ScenarioKind::Idle);
    config.speedPercent = speed;
    DriverSession session(config);
    // The function returns a value, so the checks in it can only be EXPECT, and the code goes on
    // after a failure.
    EXPECT_TRUE(session.EnableTrace());
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::vector<std::uint8_t>>> events;
    // Paced, ten seconds of line take half a second: the read waits up to forty (scaled) seconds.
    while (auto message = session.Next(4 * protocol::kDriverTimeoutMs)) {
        auto event = AsTraceEvent(*message);
        EXPECT_TRUE(event);
        // Because EXPECT does not leave the loop, a message that is no trace event is caught here
        // before it is used. The first event past ten seconds is dropped, which cuts both runs at
        // the same point.
        if (!event || event->time > 1000)
            break;
        events.emplace_back(event->time, event->type, event->data);
    }
    return events;
}

TEST(DriverPace, APacedLineCarriesTheSameEventsAsAFullSpeedOne)
{
    // Twenty times a real line's pace: ten seconds of line in half a second, and the line's first
    // events come 25 ms after the opening, long after the trace is switched on even on a loaded
    // machine (at a hundred times they came after 5 ms and were sometimes missed).
    auto fast = FirstSeconds(0);
    auto paced = FirstSeconds(2000);
    // Guards the comparison below, which would also hold for two empty lists.
    EXPECT_GT(fast.size(), 25u);
    // The times are compared as well: pacing may change when an event is delivered, but not the
    // line time it is stamped with.
    EXPECT_EQ(paced, fast);
}

}  // namespace
}  // namespace tovik::test
