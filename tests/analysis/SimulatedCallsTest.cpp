// The call table of the simulator's calls: a log recorded from the simulated driver,
// checked against what the simulator itself wrote into the same log as adapter text lines
// ("LT0: outgoing call CR 1 to 2125550147", "LT0: called party busy", ...).

#include "tests/cli/CliTestSupport.h"
#include "tests/support/TempDir.h"

#include "analysis/TraceAnalysis.h"
#include "driver/DriverConfig.h"
#include "platform/Registry.h"
#include "trace/CTraceBuffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace tovik::analysis {
namespace {

// A call as the simulator's own text lines tell it.
struct TextCall {
    // The number after "LT", counted from 0. It is also the index of the terminal in the
    // configuration.
    unsigned terminal = 0;
    bool outgoing = false;
    unsigned callRef = 0;
    // The other party's number: the called one for an outgoing call, the calling one for an
    // incoming call.
    std::string remote;
    bool busy = false;
    bool connected = false;
    bool clearedByUser = false;
    // Stays -1 until a line tells how the call was cleared.
    int cause = -1;
    // Both times are on the clock of the analysis, in hundredths of a second, and stay 0 until
    // their line is read.
    std::uint64_t connectedAt = 0;
    std::uint64_t disconnectedAt = 0;
    // Still false when the log ends in the middle of the call. The test then skips the checks of
    // how it ended.
    bool released = false;
};

// Rebuilds the calls from the text lines, in the order they were opened. The analysis supplies
// nothing but times, so its call table is checked against an independent account. It must have
// followed the buffer before this is called.
std::vector<TextCall> ReadTextCalls(const trace::CTraceBuffer& buffer, const TraceAnalysis& analysis)
{
    std::vector<TextCall> calls;
    // Holds two terminals. A line about a terminal without a call turns -1 into a huge index, and
    // at() then throws instead of changing another call.
    std::vector<int> current(2, -1);  // by terminal, the index of its open call
    for (int i = 0; i < buffer.GetRecordCount(); ++i) {
        if (buffer.GetKindTag(i) != "ASC")
            continue;
        const std::string line = buffer.GetMessage(i);
        unsigned k = 0, cr = 0, cause = 0, channel = 0;
        // The widths in the patterns below, 31 and 15, leave room for the closing zero in these
        // arrays.
        char number[32] = {};
        char who[16] = {};
        // The count returned by sscanf tells how far a pattern matched. The outgoing pattern stops
        // at 1 on an incoming line, and the second pattern then reads the line from its start.
        if (std::sscanf(line.c_str(), "LT%u: outgoing call CR %u to %31s", &k, &cr, number) == 3 ||
            std::sscanf(line.c_str(), "LT%u: incoming call CR %u from %31s", &k, &cr, number) == 3) {
            TextCall call;
            call.terminal = k;
            call.outgoing = line.find("outgoing") != std::string::npos;
            call.callRef = cr;
            call.remote = number;
            // The size before push_back is the index the new call is about to get. Later lines of
            // this terminal are credited to it until its next call opens.
            current.at(k) = static_cast<int>(calls.size());
            calls.push_back(call);
        } else if (std::sscanf(line.c_str(), "LT%u: call CR %u connected on B%u", &k, &cr, &channel) == 3) {
            // The channel number is not used further. Reading it raises the count to 3, which
            // proves that the words before it matched.
            calls.at(static_cast<std::size_t>(current.at(k))).connected = true;
            calls.at(static_cast<std::size_t>(current.at(k))).connectedAt = analysis.TimeOfRecord(i);
        } else if (std::sscanf(line.c_str(), "LT%u: call CR %u disconnected by the %15s cause %u", &k, &cr, who,
                               &cause) == 4) {
            TextCall& call = calls.at(static_cast<std::size_t>(current.at(k)));
            // %15s reads up to the next blank, so the comma of "user," stays in the word and has
            // to be compared too.
            call.clearedByUser = std::string(who) == "user,";
            call.cause = static_cast<int>(cause);
            call.disconnectedAt = analysis.TimeOfRecord(i);
        } else if (line.find("called party busy") != std::string::npos && std::sscanf(line.c_str(), "LT%u:", &k) == 1) {
            TextCall& call = calls.at(static_cast<std::size_t>(current.at(k)));
            call.busy = true;
            // The busy line carries neither a call reference nor a cause, so the call is found by
            // its terminal and the cause for USER BUSY is filled in here.
            call.cause = 17;
            call.disconnectedAt = analysis.TimeOfRecord(i);
        } else if (std::sscanf(line.c_str(), "LT%u: call CR %u released", &k, &cr) == 2) {
            // This pattern ends in plain text, which sscanf does not count. A connected or
            // disconnected line would also give 2, so those branches have to come first.
            calls.at(static_cast<std::size_t>(current.at(k))).released = true;
        }
    }
    return calls;
}

// Has the command line tool simulate a scenario into a log file and loads that log into m_buffer.
// The terminals come from the same registry settings, so the analysis knows the numbers and SPIDs
// that the simulated line uses.
class SimulatedCalls : public testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("TOVIK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        // The settings must be in place before the configuration is read further down.
        ASSERT_TRUE(platform::LoadRegistryFile(std::string(source) + "/res/registry.reg"));
        Record("Calls");
        const driver::LineConfig line = driver::LoadLineConfig(driver::LoadDriverConfig().adapters.at(0).name);
        // Keeps the order of the configuration, so that the number in "LT0" or "LT1" can index
        // m_terminals.
        for (const driver::TerminalConfig& terminal : line.terminals)
            m_terminals.push_back({terminal.directoryNumber, terminal.spid});
    }
    void TearDown() override { platform::ResetRegistry(); }

    // Ten minutes of that scenario into m_buffer.
    void Record(std::string_view scenario)
    {
        const std::string path = m_dir.File("calls.log").string();
        const auto run = clitest::RunCli({"simulate", "--scenario", scenario, "--seconds", "600", path});
        ASSERT_EQ(run.status, cli::kExitSuccess) << run.err;
        // A new buffer for each recording keeps the records of an earlier scenario out. Whatever
        // still refers to the old buffer is invalid from here on.
        m_buffer = std::make_unique<trace::CTraceBuffer>();
        ASSERT_TRUE(m_buffer->LoadLogFile(path));
    }

    test::TempDir m_dir;
    std::unique_ptr<trace::CTraceBuffer> m_buffer;
    std::vector<ConfiguredTerminal> m_terminals;
};

TEST_F(SimulatedCalls, TheCallTableTellsWhatTheSimulatorDid)
{
    TraceAnalysis analysis(m_terminals);
    analysis.Follow(*m_buffer);
    // Comes after Follow because the times of the text lines are taken from the analysis.
    const std::vector<TextCall> expected = ReadTextCalls(*m_buffer, analysis);
    const std::vector<Call>& calls = analysis.Calls();
    ASSERT_GE(expected.size(), 10u) << "ten minutes of line time hold a good number of calls";
    // Both lists run in the order in which calls were opened, so equal sizes allow comparing them
    // index by index.
    ASSERT_EQ(calls.size(), expected.size());
    int answered = 0, rejected = 0, abandoned = 0, running = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        const TextCall& text = expected[i];
        SCOPED_TRACE("call " + std::to_string(call.number));
        EXPECT_EQ(call.direction, text.outgoing ? CallDirection::FromTerminal : CallDirection::FromNetwork);
        EXPECT_EQ(call.callRefValue, static_cast<long>(text.callRef));
        EXPECT_EQ(call.terminal, static_cast<int>(text.terminal));
        const std::string& own = m_terminals.at(text.terminal).directoryNumber;
        // The terminal's own number is the calling number when it dials and the called number when
        // it is rung.
        EXPECT_EQ(text.outgoing ? call.callingNumber : call.calledNumber, own);
        EXPECT_EQ(text.outgoing ? call.calledNumber : call.callingNumber, text.remote);
        EXPECT_FALSE(call.bearerCapability.empty());
        if (!text.released) {
            ++running;
            // The log may stop during a call, so such a call is counted and its ending left
            // unchecked.
            EXPECT_LE(running, 2) << "at most one call per terminal still runs when the log ends";
            continue;
        }
        EXPECT_EQ(call.cause, text.cause);
        if (text.connected) {
            ++answered;
            EXPECT_EQ(call.outcome, CallOutcome::Answered);
            EXPECT_EQ(call.clearedBy, text.clearedByUser ? Side::Terminal : Side::Network);
            // The text line comes with CONNECT ACKNOWLEDGE, a few hundredths after CONNECT, and
            // the recorded stamps count whole seconds.
            const long span = static_cast<long>(text.disconnectedAt - text.connectedAt);
            // A CONNECT at 12.98 s and its acknowledgement at 13.01 s are stamped 12 and 13, so
            // the two spans can differ by 100 hundredths.
            EXPECT_NEAR(call.Duration(), span, 100);
            EXPECT_GT(call.SetupTime(), 0);
        } else if (text.busy) {
            ++rejected;
            EXPECT_EQ(call.outcome, CallOutcome::Rejected);
            EXPECT_EQ(call.CauseText(), "USER BUSY");
        } else {
            // Neither connected nor busy, yet released: what remains is a call given up before an
            // answer.
            ++abandoned;
            EXPECT_EQ(call.outcome, CallOutcome::Abandoned) << "the caller hung up while it rang";
            EXPECT_EQ(call.cause, 16);
        }
    }
    EXPECT_GT(answered, 0);
    // The two are added because a run need not contain both kinds.
    EXPECT_GT(rejected + abandoned, 0);
    // Every D-channel record of a call belongs to exactly that call.
    for (const Call& call : calls) {
        // CallOfRecord gives one number per record, so a record listed by two calls would fail for
        // one of them.
        for (int record : call.records)
            EXPECT_EQ(analysis.CallOfRecord(record), call.number);
    }
}

TEST_F(SimulatedCalls, AHealthyLineShowsOnlyItsTeiAssignmentsAndBusyCallees)
{
    const struct {
        const char* scenario;
        std::size_t assignments;
    } cases[] = {
        {"Calls", 0},  // in service: its TEIs were assigned hours before
        {"BringUp", m_terminals.size()},  // one TEI per terminal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Replaces the recording made by SetUp. The terminals read there stay valid for both
        // scenarios.
        Record(c.scenario);
        TraceAnalysis analysis(m_terminals);
        analysis.Follow(*m_buffer);
        const std::vector<TextCall> calls = ReadTextCalls(*m_buffer, analysis);
        std::size_t busy = 0;
        for (const TextCall& call : calls)
            busy += call.busy ? 1 : 0;
        std::size_t assigned = 0;
        std::size_t busyCauses = 0;
        for (const Problem& problem : analysis.Problems()) {
            // The two expected kinds are counted, and anything else fails at once with its record
            // and text. A new kind of problem on a healthy line therefore cannot pass unnoticed.
            if (problem.kind == ProblemKind::TeiAssigned)
                ++assigned;
            else if (problem.kind == ProblemKind::UnusualCause && problem.text.find("USER BUSY") != std::string::npos)
                ++busyCauses;
            else
                ADD_FAILURE() << "record " << problem.record << ": " << problem.text;
        }
        EXPECT_EQ(assigned, c.assignments);
        // One problem per busy call: the cause is repeated in later clearing messages but must be
        // reported once.
        EXPECT_EQ(busyCauses, busy);
        // Without a fair number of calls, the comparison above could hold as 0 against 0.
        EXPECT_GT(calls.size(), 10u);
    }
}

}  // namespace
}  // namespace tovik::analysis
