// The troubled line: the simulator's "Troubled" scenario recorded as the shipped sample is, its
// call table, and each planted problem found at its record.

#include "tests/cli/CliTestSupport.h"
#include "tests/support/TempDir.h"

#include "analysis/TraceAnalysis.h"
#include "platform/Registry.h"
#include "trace/CTraceBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tovik::analysis {
namespace {

// How res/troubled-trace.log is made (see the README).
const std::vector<std::string_view> kRecording = {
    "simulate", "--scenario", "Troubled", "--layer1", "--seconds", "180", "--start", "2026-12-18T09:00:00"};

// Each test gets a recording of its own: SetUp runs the command line to write the log, loads that
// file into the buffer and lets the analysis follow it. A failed ASSERT in SetUp makes googletest
// skip the test body, so the tests use the buffer and the analysis without checking the load
// again.
class TroubledLine : public testing::Test {
protected:
    void SetUp() override
    {
        // The registry and the shipped sample are both read below this directory. Without the
        // variable SetUp stops here, as a std::string must not be built from a null pointer.
        const char* source = std::getenv("TOVIK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        m_source = source;
        ASSERT_TRUE(platform::LoadRegistryFile(m_source + "/res/registry.reg"));
        m_path = m_dir.File("troubled.log").string();
        // A copy, because kRecording is shared by the tests. The arguments are views, so the path
        // added next has to be a string that outlives the run, as the member m_path does.
        std::vector<std::string_view> args = kRecording;
        args.push_back(m_path);
        const auto run = clitest::RunCli(args);
        ASSERT_EQ(run.status, cli::kExitSuccess) << run.err;
        ASSERT_TRUE(m_buffer.LoadLogFile(m_path));
        m_analysis.Follow(m_buffer);
    }
    // The registry is loaded through free functions and not held by the fixture, so it has to be
    // reset between tests. googletest runs TearDown even when SetUp failed.
    void TearDown() override { platform::ResetRegistry(); }

    std::string m_source;
    test::TempDir m_dir;
    std::string m_path;
    // Declared before the analysis that follows it, and so destroyed after it.
    trace::CTraceBuffer m_buffer;
    // The registry's two terminals.
    TraceAnalysis m_analysis {{{"4085551234", "40855512340101"}, {"4085551235", "40855512350101"}}};
};

TEST_F(TroubledLine, TheShippedSampleIsThisRecording)
{
    // Compared byte for byte, so a change in the simulator, the log format or kRecording fails
    // here until the sample is recorded again. The fixed --start keeps the time stamps equal from
    // run to run. The command in the message is written out by hand and has to change together
    // with kRecording.
    EXPECT_EQ(test::ReadFileBytes(m_path), test::ReadFileBytes(m_source + "/res/troubled-trace.log"))
        << "res/troubled-trace.log is made with: tovik simulate --scenario Troubled --layer1 --seconds 180 "
           "--start 2026-12-18T09:00:00";
}

TEST_F(TroubledLine, CallTable)
{
    // Set-up and duration as scripted, in hundredths; the log's stamps count whole seconds.
    const struct {
        CallDirection direction;
        // Index into the terminal list given to m_analysis: 0 is 4085551234, 1 is 4085551235.
        int terminal;
        // Not a fixed property of the terminal: terminal 1 has TEI 65 in calls 2 and 3 and TEI 66
        // in call 5, after the removal and new assignment that the problem list below also
        // expects.
        int tei;
        const char* calling;
        const char* called;
        const char* bearer;
        CallOutcome outcome;
        int cause;
        // -1 marks a call that was never answered. The loop looks at the sign of this field alone
        // to choose between the exact and the approximate comparison.
        long setup;
        long duration;
    } expected[] = {
        {CallDirection::FromTerminal, 0, 64, "4085551234", "2125550147", "SPEECH", CallOutcome::Rejected, 17, -1, -1},
        {CallDirection::FromNetwork, 1, 65, "3125550199", "4085551235", "SPEECH", CallOutcome::Abandoned, 19, -1, -1},
        {CallDirection::FromTerminal, 1, 65, "4085551235", "6175550186", "UNRESTRICTED DIGITAL 64K",
            CallOutcome::Rejected, 58, -1, -1},
        {CallDirection::FromNetwork, 0, 64, "4155550123", "4085551234", "SPEECH", CallOutcome::Answered, 16, 320, 2000},
        {CallDirection::FromTerminal, 1, 66, "4085551235", "2065550172", "SPEECH", CallOutcome::Answered, 16, 560,
            1000},
    };
    const std::vector<Call>& calls = m_analysis.Calls();
    // Has to be an ASSERT, since the loop indexes both lists with the same i.
    ASSERT_EQ(calls.size(), std::size(expected));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Calls are numbered from 1 in messages and by CallOfRecord, but from 0 in Calls(), so
        // call 2 is calls[1].
        SCOPED_TRACE("call " + std::to_string(i + 1));
        const Call& call = calls[i];
        EXPECT_EQ(call.direction, expected[i].direction);
        EXPECT_EQ(call.terminal, expected[i].terminal);
        EXPECT_EQ(call.tei, expected[i].tei);
        EXPECT_EQ(call.callingNumber, expected[i].calling);
        EXPECT_EQ(call.calledNumber, expected[i].called);
        EXPECT_EQ(call.bearerCapability, expected[i].bearer);
        EXPECT_EQ(call.outcome, expected[i].outcome);
        EXPECT_EQ(call.cause, expected[i].cause);
        EXPECT_TRUE(call.released);
        if (expected[i].setup < 0) {
            EXPECT_EQ(call.SetupTime(), -1);
            EXPECT_EQ(call.Duration(), -1);
        } else {
            // Whole-second stamps put each end off by less than 100 hundredths, and so the
            // difference too. A set-up of 560 from 10.00 to 15.60 s reads as 500, one from 10.50
            // to 16.10 s as 600; both pass.
            EXPECT_NEAR(call.SetupTime(), expected[i].setup, 100);
            EXPECT_NEAR(call.Duration(), expected[i].duration, 100);
        }
    }
    EXPECT_EQ(calls[1].CauseText(), "NO ANSWER FROM USER");
    EXPECT_EQ(calls[2].CauseText(), "BEARER CAP UNAVAILABLE");
}

TEST_F(TroubledLine, EachPlantedProblemIsFoundAtItsRecord)
{
    const trace::CTraceBuffer& b = m_buffer;
    // What each problem's record is, in the order the problems are found.
    const struct {
        ProblemKind kind;
        const char* what;
        // Lambdas without captures convert to this plain pointer, so whatever a check needs must
        // come in as an argument. The checks describe the record by its content instead of fixing
        // its number.
        bool (*isItsRecord)(const trace::CTraceBuffer&, int, const TraceAnalysis&);
    } planted[] = {
        {ProblemKind::TeiAssigned, "TEI 64 assigned",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis&) {
                return t.GetMessage(r).starts_with("ID_ASN") && t.GetMessage(r).ends_with("A:064");
            }},
        {ProblemKind::TeiAssigned, "TEI 65 assigned",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis&) {
                return t.GetMessage(r).ends_with("A:065");
            }},
        {ProblemKind::UnusualCause, "the busy callee's DISCONNECT",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis& a) {
                return t.GetMessage(r) == "DISCONNECT" && a.CallOfRecord(r) == 1;
            }},
        {ProblemKind::SetupUnanswered, "the first offer of call 2",
            [](const trace::CTraceBuffer&, int r, const TraceAnalysis& a) {
                // Compared by record number and not by message, so a later record of the same call
                // does not pass for its first offer.
                return a.Calls()[1].records.front() == r;
            }},
        {ProblemKind::UnusualCause, "the network giving up call 2",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis& a) {
                return t.GetMessage(r) == "DISCONNECT" && a.CallOfRecord(r) == 2;
            }},
        {ProblemKind::UnusualCause, "the rejection of the data call",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis& a) {
                // The data call is refused with a RELEASE COMPLETE, not a DISCONNECT; its cause is
                // the 58 of the third row in CallTable.
                return t.GetMessage(r) == "RELEASE COMPLETE" && a.CallOfRecord(r) == 3;
            }},
        {ProblemKind::LinkReestablished, "the terminal's SABME",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis&) {
                // SABE is how the buffer writes this frame type. The source is checked too, so a
                // SABME from the network would not match.
                return t.GetFrameType(r) == "SABE" && t.GetSource(r) == "TE";
            }},
        {ProblemKind::Retransmission, "the INFORMATION sent again with P=1",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis& a) {
                return t.GetMessage(r) == "INFORMATION" && t.GetPollFinal(r) == "1" && a.CallOfRecord(r) == 4;
            }},
        {ProblemKind::TeiRemoved, "the removal of TEI 65",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis&) {
                return t.GetMessage(r).starts_with("ID_REM") && t.GetMessage(r).ends_with("A:065");
            }},
        {ProblemKind::TeiAssigned, "TEI 66 assigned",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis&) {
                return t.GetMessage(r).ends_with("A:066");
            }},
        {ProblemKind::Layer1Lost, "the layer-1 status of the loss",
            [](const trace::CTraceBuffer& t, int r, const TraceAnalysis&) { return t.GetKindTag(r) == "L1"; }},
    };
    const std::vector<Problem>& problems = m_analysis.Problems();
    // The exact count also catches a false alarm, and it guards the indexing below. Problems are
    // matched by position, so a newly planted one needs its row at the place where the analysis
    // finds it.
    ASSERT_EQ(problems.size(), std::size(planted)) << "nothing more, nothing less";
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].kind, planted[i].kind) << planted[i].what;
        EXPECT_TRUE(planted[i].isItsRecord(b, problems[i].record, m_analysis))
            << planted[i].what << ": record " << problems[i].record << " " << b.GetMessage(problems[i].record);
    }
}

}  // namespace
}  // namespace tovik::analysis
