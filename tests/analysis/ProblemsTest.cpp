// Problems found in small traces, each built from a few frames.

#include "tests/analysis/TraceScript.h"

#include "analysis/TraceAnalysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik::analysis {
namespace {

using test::L1;
using test::Nt;
using test::Te;

// What a case expects of one problem: the place and the kind, without text or severity. Rewording
// a sentence therefore leaves the table of cases alone.
struct Found {
    int record;
    ProblemKind kind;
    // Comparing vectors of Found needs this. It compares both fields.
    bool operator==(const Found&) const = default;
};

// Lets a failed comparison print record and kind in readable form. The kind is a scoped
// enumeration, which does not print without the cast.
std::ostream& operator<<(std::ostream& out, const Found& found)
{
    return out << "{record " << found.record << ", kind " << static_cast<int>(found.kind) << "}";
}

// One row of the table: a short trace and the problems it must give. Many rows come in pairs that
// differ in one detail, such as a poll answered after 3 hundredths and one answered after 150, so
// that a rule is tested from both sides.
struct ProblemCase {
    const char* what;
    // The list does not own its steps. Copies of a ProblemCase, like those ValuesIn makes, still
    // refer to the arrays behind kCases, which live as long as the program. A ProblemCase built
    // inside a function must not outlive that function.
    std::initializer_list<test::ScriptStep> steps;
    // A problem is placed at the record that caused it, which may come before the record that
    // proves it. With a poll at 0 and an unrelated frame at 150, the problem is found at the
    // second record but belongs to record 0. If the trace ends with the poll, nothing is proved
    // and the list is empty.
    std::vector<Found> expected;
};

// Runs the steps through the caller's analysis and returns its problems in short form. The
// analysis comes by reference so that the caller can also look at texts and severities. The buffer
// is gone by then, so what the caller reads must not depend on it.
std::vector<Found> FindProblems(std::initializer_list<test::ScriptStep> steps, TraceAnalysis& analysis)
{
    trace::CTraceBuffer buffer;
    test::AppendScript(buffer, steps);
    analysis.Follow(buffer);
    std::vector<Found> found;
    // The order of Problems() is kept, and a case with two problems must list them in that order.
    for (const Problem& problem : analysis.Problems())
        found.push_back({problem.record, problem.kind});
    return found;
}

// Frames on TEI 64 (address octet 0x81): a TE command or NT response has 0x00 first, an NT
// command or TE response 0x02. I frames: N(S) << 1, then N(R) << 1 | P.
const ProblemCase kCases[] = {
    {"layer 1 lost while the adapter sends", {L1(0, 4, 2), L1(100, 0, 2)}, {{1, ProblemKind::Layer1Lost}}},
    {"layer 1 deactivated", {L1(0, 4, 2), L1(100, 0, 0)}, {{1, ProblemKind::Layer1Deactivated}}},
    {"layer 1 that never came up is no loss", {L1(0, 0, 1), L1(10, 2, 2), L1(20, 0, 0)}, {}},
    {"TEI assigned",
     {Te(0, "FC FF 03 0F 12 34 01 FF"), Nt(5, "FE FF 03 0F 12 34 02 81")},
     {{1, ProblemKind::TeiAssigned}}},
    {"TEI removed", {Nt(0, "FE FF 03 0F 00 00 06 81")}, {{0, ProblemKind::TeiRemoved}}},
    {"TEI denied", {Te(0, "FC FF 03 0F 12 34 01 FF"), Nt(5, "FE FF 03 0F 12 34 03 FF")}, {{1, ProblemKind::TeiDenied}}},
    {"TEI check and its answer",
     {Nt(0, "FE FF 03 0F 00 00 04 81"), Te(2, "FC FF 03 0F 12 34 05 81")},
     {{0, ProblemKind::TeiChecked}, {1, ProblemKind::TeiChecked}}},
    {"SABME while the link is up",
     {Te(0, "00 81 7F"), Nt(3, "00 81 73"), Te(500, "00 81 7F"), Nt(503, "00 81 73")},
     {{2, ProblemKind::LinkReestablished}}},
    {"SABME again after a DISC is no re-establishment",
     {Te(0, "00 81 7F"), Nt(3, "00 81 73"), Te(400, "00 81 53"), Nt(403, "00 81 73"), Te(500, "00 81 7F"),
      Nt(503, "00 81 73")},
     {}},
    {"SABME after the TEI was assigned anew is no re-establishment",
     {Te(0, "00 81 7F"), Nt(3, "00 81 73"), Nt(400, "FE FF 03 0F 12 34 02 81"), Te(500, "00 81 7F"),
      Nt(503, "00 81 73")},
     {{2, ProblemKind::TeiAssigned}}},
    {"SABME after layer 1 came back is no re-establishment",
     {L1(0, 4, 2), Te(10, "00 81 7F"), Nt(13, "00 81 73"), L1(100, 0, 2), L1(200, 4, 2), Te(210, "00 81 7F"),
      Nt(213, "00 81 73")},
     {{3, ProblemKind::Layer1Lost}}},
    {"FRMR", {Nt(0, "00 81 97 00 00 00")}, {{0, ProblemKind::FrameReject}}},
    {"REJ", {Te(0, "02 81 09 0A")}, {{0, ProblemKind::Reject}}},
    {"DM", {Nt(0, "00 81 1F")}, {{0, ProblemKind::DisconnectedMode}}},
    {"an I frame sent again with the same N(S)",
     {Te(0, "00 81 00 00 08 00 7B"), Te(100, "00 81 00 00 08 00 7B")},
     {{1, ProblemKind::Retransmission}}},
    {"I frames numbered on, from both sides",
     {Te(0, "00 81 00 00 08 00 7B"), Nt(5, "02 81 00 02 08 00 7B"), Te(10, "00 81 02 02 08 00 7B")},
     {}},
    {"the same N(S) after the link was set up again is no retransmission",
     {Te(0, "00 81 00 00 08 00 7B"), Te(10, "00 81 7F"), Nt(13, "00 81 73"), Te(20, "00 81 00 00 08 00 7B")},
     {}},
    {"a poll without answer", {Te(0, "00 81 01 01"), Te(150, "02 81 01 00")}, {{0, ProblemKind::PollUnanswered}}},
    {"a poll answered in time", {Te(0, "00 81 01 01"), Nt(3, "00 81 01 01"), Te(150, "02 81 01 00")}, {}},
    {"a poll answered too late", {Te(0, "00 81 01 01"), Nt(150, "00 81 01 01")}, {{0, ProblemKind::PollUnanswered}}},
    {"a poll at the end of the trace is undecided", {Te(0, "00 81 01 01")}, {}},
    {"SETUP without answer",
     {Te(0, "00 81 00 00 08 01 01 05 04 02 80 90"), Te(500, "02 81 01 00")},
     {{0, ProblemKind::SetupUnanswered}}},
    {"SETUP answered with CALL PROCEEDING",
     {Te(0, "00 81 00 00 08 01 01 05 04 02 80 90"), Nt(100, "02 81 00 02 08 01 81 02"), Te(500, "02 81 01 02")},
     {}},
    {"DISCONNECT with cause 17", {Nt(0, "02 81 00 00 08 01 81 45 08 02 80 91")}, {{0, ProblemKind::UnusualCause}}},
    {"normal clearing and normal unspecified",
     {Nt(0, "02 81 00 00 08 01 81 45 08 02 80 90"), Nt(10, "02 81 02 00 08 01 82 45 08 02 80 9F")},
     {}},
    {"an unusual cause once per call",
     {Nt(0, "02 81 00 00 08 01 81 45 08 02 80 A2"), Te(10, "00 81 00 02 08 01 01 4D 08 02 80 A2")},
     {{0, ProblemKind::UnusualCause}}},
    {"STATUS: message not compatible with the call state",
     {Te(0, "00 81 00 00 08 01 81 7D 08 02 80 E5 14 01 0A")},
     {{0, ProblemKind::IncompatibleState}}},
    {"STATUS answering an enquiry", {Te(0, "00 81 00 00 08 01 81 7D 08 02 80 9E 14 01 0A")}, {}},
    {"a reserved message type", {Te(0, "00 81 00 00 08 01 01 7E")}, {{0, ProblemKind::UnknownMessage}}},
    {"an unknown protocol", {Te(0, "00 81 00 00 09 01 01 05")}, {{0, ProblemKind::UnknownMessage}}},
    {"an element longer than the frame",
     {Te(0, "00 81 00 00 08 01 01 05 04 05 80 90")},
     {{0, ProblemKind::CutElement}}},
    {"an element without its length octet", {Te(0, "00 81 00 00 08 01 01 05 04")}, {{0, ProblemKind::CutElement}}},
    {"an I frame that ends before its message", {Te(0, "00 81 00 00")}, {{0, ProblemKind::CutElement}}},
};

// GoogleTest calls this to show the parameter of a failed case. Without it the output would be a
// dump of the object's bytes.
void PrintTo(const ProblemCase& problemCase, std::ostream* out)
{
    *out << problemCase.what;
}

class ProblemCases : public testing::TestWithParam<ProblemCase> {};

// Checks the full list, so an extra problem fails a case just as a missing one does. Rows with an
// empty list rely on this.
TEST_P(ProblemCases, FindsEachProblemAtItsRecord)
{
    // A new analysis per row keeps link states, sequence numbers and running timers of one trace
    // out of the next.
    TraceAnalysis analysis;
    EXPECT_EQ(FindProblems(GetParam().steps, analysis), GetParam().expected) << GetParam().what;
}

// Makes a separate test of each row, named by its index in kCases. A row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Frames, ProblemCases, testing::ValuesIn(kCases));

TEST(Problems, SaySoInPlainSentencesWithSeverities)
{
    TraceAnalysis analysis;
    // Six records give three problems. The SETUP is answered by the DISCONNECT 10 hundredths
    // later, and the SABME at 30 has no earlier link set-up in this trace that it could repeat.
    FindProblems({Nt(0, "FE FF 03 0F 12 34 02 81"), Te(10, "00 81 00 00 08 01 01 05"),
                  Nt(20, "02 81 00 02 08 01 81 45 08 02 80 91"), Te(30, "00 81 7F"), L1(40, 4, 2), L1(50, 0, 2)},
                 analysis);
    const auto& problems = analysis.Problems();
    ASSERT_EQ(problems.size(), 3u);
    // The message ends in 81, and 0x81 shifted right by one is 64.
    EXPECT_EQ(problems[0].text, "The network assigned TEI 64.");
    EXPECT_EQ(problems[0].severity, Severity::Note);
    // The cause octet 0x91 without its top bit is 17. The side named is the sender of the
    // DISCONNECT.
    EXPECT_EQ(problems[1].text, "Call 1 was cleared by the network with cause 17 USER BUSY.");
    EXPECT_EQ(problems[1].severity, Severity::Warning);
    EXPECT_EQ(problems[1].call, 1);
    // The last step is L1(50, 0, 2). With 0 as its last value it would be a deactivation instead,
    // as the table of cases shows.
    EXPECT_EQ(problems[2].text, "Layer 1 was lost on line 0: no signal from the network while the adapter sent.");
    EXPECT_EQ(problems[2].severity, Severity::Error);
    EXPECT_EQ(SeverityText(problems[2].severity), "error");
}

TEST(Problems, TimersRunOnAcrossMidnight)
{
    trace::CTraceBuffer buffer;
    // 23:59:59.50, then 00:00:01.00 the next day: 1.5 s later, past T200.
    test::RecordHead late = test::HeadAt(0, 1);
    late.hour = 23;
    late.minute = 59;
    late.second = 59;
    late.hundredths = 50;
    test::RecordHead early = test::HeadAt(0, 2);
    early.hour = 0;
    early.second = 1;
    const test::HexFrame poll("00 81 01 01");
    const test::HexFrame other("02 81 01 00");
    // The names go by the clock on the wall, so late is appended first. Both frames come from the
    // terminal, which means the second is no answer to the poll and merely moves the time on.
    for (const auto& [frame, head] : {std::pair{&poll, late}, std::pair{&other, early}}) {
        const test::Bytes record =
            test::FrameRecord(test::kFromTe, test::Bytes(frame->Octets().begin(), frame->Octets().end()), head);
        // The view points into record, which has to stay alive through this call.
        buffer.AppendRecord(tracefile::RecordView(record.data(), static_cast<std::uint32_t>(record.size())));
    }
    TraceAnalysis analysis;
    analysis.Follow(buffer);
    ASSERT_EQ(analysis.Problems().size(), 1u);
    EXPECT_EQ(analysis.Problems()[0].kind, ProblemKind::PollUnanswered);
    // In hundredths the clock falls from 8639950 to 100. Adding a day of 8640000 gives the 150
    // expected. The difference is unsigned, so a clock that ran backwards would show as a huge
    // number.
    EXPECT_EQ(analysis.TimeOfRecord(1) - analysis.TimeOfRecord(0), 150u);
}

}  // namespace
}  // namespace tovik::analysis
