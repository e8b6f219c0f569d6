// The request/answer exchanges: their texts on success, on a bad status and on a time-out, and
// the card status with its result codes.

#include "tests/connection/ConnectionTestSupport.h"

#include "connection/ConnectionTexts.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovik::test {
namespace {

using namespace tovik::connection;
using Request = std::function<bool(CTovikMonDoc&, std::string&)>;

// One row feeds three tests: the success test uses only the call, the bad-status test adds the
// failure text and whether the connection closes, and the time-out test adds the box text. The
// opcode tells the driver which request to spoil, so it must be the one the call sends.
struct RequestCase {
    const char* what;
    std::uint32_t opcode;
    Request run;
    std::string statusFailure;  // with status 5
    std::string timeoutBox;
    bool closesOnStatus;
};

// The lambdas capture nothing and take the document as a parameter, so the same row can run
// against one shared fixture or a new one. Enabling and disabling the trace share one opcode, so a
// fault set on it would hit both rows; the fault tests therefore run a single row per fixture.
std::vector<RequestCase> AllRequests()
{
    using D = CTovikMonDoc;
    // The texts are compared whole, so a change of wording or spacing fails the row. Link 1
    // statistics is the one row whose bad status also closes the connection.
    return {
        {"line statistics", protocol::kOpLineGetStatistics, [](D& d, std::string& f) { return d.GetLineStatistics(f); },
         "TavLineGetStatus Response 5", "TavLineGetStatistics response timed out", false},
        {"link 1 statistics", protocol::kOpLinkGetStatistics,
         [](D& d, std::string& f) { return d.GetLinkStatistics(f, 1); }, "TavLinkGetStatus Response 5",
         "TavLinkGetStatistics response timed out", true},
        {"line zeroing", protocol::kOpLineZeroStatistics, [](D& d, std::string& f) { return d.ZeroLineStatistics(f); },
         "TavLineZeroStatistics Response 5", "TavLineZeroStatistics response timed out", false},
        {"link 2 zeroing", protocol::kOpLinkZeroStatistics,
         [](D& d, std::string& f) { return d.ZeroLinkStatistics(f, 2); }, "TavLinkZeroStatistics Response 5",
         "TavLinkZeroStatistics response timed out", false},
        {"trace enable", protocol::kOpLineTraceControl, [](D& d, std::string& f) { return d.EnableTrace(f); },
         "Tav Trace Control Enable Response 5", std::string(kDriverNotRespondingText), false},
        {"trace disable", protocol::kOpLineTraceControl, [](D& d, std::string& f) { return d.DisableTrace(f); },
         "Tav Trace Control Enable Response", "TavLineTraceControlDisable response timed out", false},
    };
}

// The setter is a plain function pointer, so the lambdas passed in cannot capture. That is why the
// opcode travels as a separate argument.
driver::DriverConfig WithFault(void (*set)(driver::FaultConfig&, std::uint32_t), std::uint32_t opcode)
{
    driver::DriverConfig config = FastConfig();
    set(config.faults, opcode);
    return config;
}

TEST(Requests, SucceedWithAnEmptyText)
{
    AdapterFixture fixture(FastConfig());
    ASSERT_TRUE(fixture.OpenDoc());
    // The rows share one connection and run in table order, so a request that left the connection
    // closed or an answer unacknowledged would also spoil the rows after it.
    for (const RequestCase& c : AllRequests()) {
        SCOPED_TRACE(c.what);
        // The text starts out non-empty so that the check for an empty one proves that a
        // successful request clears it, not merely that it leaves it alone.
        std::string failure = "stale";
        EXPECT_TRUE(c.run(fixture.Doc(), failure));
        EXPECT_EQ(failure, "");
        EXPECT_FALSE(fixture.Doc().IsRequestPending()) << "the answer was acknowledged";
    }
    EXPECT_TRUE(fixture.Doc().IsConnectionOpen());
    EXPECT_TRUE(fixture.Ui().messages.empty());
}

TEST(Requests, StatisticsAnswersFillTheirObjects)
{
    AdapterFixture fixture(FastConfig());
    ASSERT_TRUE(fixture.OpenDoc());
    std::string failure;
    // Each answer lands in an object held by the document, one for the line and one per link, with
    // links counted from 1. The requests must come first, as the getters below only read what was
    // stored.
    ASSERT_TRUE(fixture.Doc().GetLineStatistics(failure));
    ASSERT_TRUE(fixture.Doc().GetLinkStatistics(failure, 1));
    ASSERT_TRUE(fixture.Doc().GetLinkStatistics(failure, 2));
    EXPECT_EQ(fixture.Doc().GetLineStats().GetLineTypeText(), "ISDN S/T Interface");
    EXPECT_EQ(fixture.Doc().GetLinkStats(1).GetLinkTypeText(), "LAPD");
    EXPECT_EQ(fixture.Doc().GetLinkStats(1).m_nMtu, 260u);
    EXPECT_EQ(fixture.Doc().GetLinkStats(2).GetLink(), 2);

    // Zeroing link 1 also clears the document's own copy: its MTU goes from 260 to 0 while its
    // link number stays 1. Link 2 keeps 260, which shows that the two links do not share an
    // object.
    ASSERT_TRUE(fixture.Doc().ZeroLinkStatistics(failure, 1));
    EXPECT_EQ(fixture.Doc().GetLinkStats(1).m_nMtu, 0u) << "the copy is cleared";
    EXPECT_EQ(fixture.Doc().GetLinkStats(1).GetLink(), 1);
    EXPECT_EQ(fixture.Doc().GetLinkStats(2).m_nMtu, 260u);
}

TEST(Requests, ABadStatusGivesItsText)
{
    for (const RequestCase& c : AllRequests()) {
        SCOPED_TRACE(c.what);
        // Each row needs its own fixture, because the fault is part of the configuration the
        // fixture is built from and because the link 1 row ends with a closed connection.
        AdapterFixture fixture(WithFault(
            [](driver::FaultConfig& f, std::uint32_t op) {
                // The status is tied to a single opcode, so opening the document still succeeds
                // and only the request under test is refused.
                f.statusCode = 5;
                f.statusOpcode = op;
            },
            c.opcode));
        ASSERT_TRUE(fixture.OpenDoc());
        std::string failure;
        EXPECT_FALSE(c.run(fixture.Doc(), failure));
        EXPECT_EQ(failure, c.statusFailure);
        // With closesOnStatus true, as for link 1 statistics, the connection must be closed here;
        // for the other rows it must still be open.
        EXPECT_EQ(fixture.Doc().IsConnectionOpen(), !c.closesOnStatus);
        EXPECT_FALSE(fixture.Doc().IsRequestPending());
        // A refused request is reported through the failure text alone. Message boxes belong to
        // the time-outs.
        EXPECT_TRUE(fixture.Ui().messages.empty());
    }
}

TEST(Requests, LineStatisticsWithABadStatusAreStillCopied)
{
    AdapterFixture fixture(WithFault(
        [](driver::FaultConfig& f, std::uint32_t op) {
            f.statusCode = 5;
            f.statusOpcode = op;
        },
        protocol::kOpLineGetStatistics));
    ASSERT_TRUE(fixture.OpenDoc());
    std::string failure;
    // The call returns false, yet the line type below reads the same as after a success. A false
    // result therefore does not mean that the stored statistics are unchanged.
    EXPECT_FALSE(fixture.Doc().GetLineStatistics(failure));
    EXPECT_EQ(fixture.Doc().GetLineStats().GetLineTypeText(), "ISDN S/T Interface");
}

TEST(Requests, ATimeOutShowsItsBoxAndClosesTheConnection)
{
    // Declared before the fixtures, so it is destroyed after them and the scale covers each row
    // from opening to teardown.
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    for (const RequestCase& c : AllRequests()) {
        SCOPED_TRACE(c.what);
        AdapterFixture fixture(
            WithFault([](driver::FaultConfig& f, std::uint32_t op) { f.noAnswerOpcode = op; }, c.opcode));
        ASSERT_TRUE(fixture.OpenDoc());
        EXPECT_FALSE(fixture.Doc().IsRequestPending());
        // The time-out box is modal: a timer that fires inside it sees the request still pending.
        std::vector<bool> pendingInBox;
        // The callback adds one entry per box, so comparing the list with a single true checks
        // both that one box appeared and that the request was still pending while it was shown.
        fixture.Ui().duringMessage = [&](std::string_view) { pendingInBox.push_back(fixture.Doc().IsRequestPending()); };
        std::string failure;
        EXPECT_FALSE(c.run(fixture.Doc(), failure));
        // A time-out leaves the failure text empty because the box has already told the user. A
        // caller sees false with no text and has nothing more to report.
        EXPECT_EQ(failure, "");
        EXPECT_EQ(fixture.Ui().MessageTexts(), std::vector<std::string>{c.timeoutBox});
        EXPECT_EQ(pendingInBox, std::vector<bool>{true});
        EXPECT_FALSE(fixture.Doc().IsConnectionOpen());
        EXPECT_FALSE(fixture.Doc().IsRequestPending()) << "the closed connection ends it";
    }
}

TEST(Requests, AfterATimeOutTheRequestsFailAsTheConnectionIsGone)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    AdapterFixture fixture(WithFault([](driver::FaultConfig& f, std::uint32_t op) { f.noAnswerOpcode = op; },
                                     protocol::kOpLineZeroStatistics));
    ASSERT_TRUE(fixture.OpenDoc());
    std::string failure;
    // The unanswered zeroing is only the means of losing the connection; what matters is how the
    // document behaves afterwards.
    EXPECT_FALSE(fixture.Doc().ZeroLineStatistics(failure));
    ASSERT_FALSE(fixture.Doc().IsConnectionOpen());
    // Emptying the tap here makes the later checks of sent opcodes count only what follows the
    // time-out.
    fixture.Driver().Tap().Clear();

    // Those that need an open connection fail at once with an empty text; the others reach the
    // library, whose device handle is closed.
    const struct {
        const char* what;
        Request run;
        std::string failure;
    } later[] = {
        {"line statistics", [](CTovikMonDoc& d, std::string& f) { return d.GetLineStatistics(f); }, ""},
        {"link statistics", [](CTovikMonDoc& d, std::string& f) { return d.GetLinkStatistics(f, 1); }, ""},
        {"line zeroing", [](CTovikMonDoc& d, std::string& f) { return d.ZeroLineStatistics(f); }, ""},
        {"link zeroing", [](CTovikMonDoc& d, std::string& f) { return d.ZeroLinkStatistics(f, 1); },
         "Tav TavLinkZeroStatistics 6"},
        {"trace enable", [](CTovikMonDoc& d, std::string& f) { return d.EnableTrace(f); },
         "Tav Trace Control Enable 6"},
        {"trace disable", [](CTovikMonDoc& d, std::string& f) { return d.DisableTrace(f); },
         "Tav Trace Control Disable"},
    };
    for (const auto& c : later) {
        SCOPED_TRACE(c.what);
        // Two outcomes are told apart by this preset: a request that fails at once must still
        // empty the text, and one that reaches the library must replace it.
        std::string text = "stale";
        EXPECT_FALSE(c.run(fixture.Doc(), text));
        EXPECT_EQ(text, c.failure);
    }
    // None of the six calls put a request on the driver, not even those that reached the library
    // and came back with its error.
    EXPECT_TRUE(fixture.SentOpcodes().empty());

    // The closing skips the connection close and still deals with the capture file.
    fixture.CloseDoc();
    EXPECT_TRUE(fixture.SentOpcodes().empty()) << "no GSM close";
    // An empty directory shows that closing the document removed the capture file even though the
    // connection was already gone.
    EXPECT_TRUE(std::filesystem::is_empty(fixture.Dir().Path()));
}

TEST(Requests, EnableStatsUpdateAnswersAndSets)
{
    AdapterFixture fixture(FastConfig());
    CTovikMonDoc& doc = fixture.Doc();
    // An argument of -1 only reads the flag; other values set it, with 7 stored as 1. A setting
    // call returns 1 whichever way it sets, so EnableStatsUpdate(0) answers 1 and only the
    // following -1 shows the 0.
    EXPECT_EQ(doc.EnableStatsUpdate(-1), 0);
    EXPECT_EQ(doc.EnableStatsUpdate(7), 1);
    EXPECT_EQ(doc.EnableStatsUpdate(-1), 1);
    EXPECT_EQ(doc.EnableStatsUpdate(0), 1);
    EXPECT_EQ(doc.EnableStatsUpdate(-1), 0);
}

// Holds the seven strings in display order: line, two signals, then layer 2 and layer 3 of link 1
// and of link 2. Buffers hands out pointers into this object, so it must outlive the call that
// fills them.
struct StatusTexts {
    std::string t[7];
    CardStatusTexts Buffers() { return {&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]}; }
    std::vector<std::string> All() const { return {std::begin(t), std::end(t)}; }
};

TEST(CardStatus, TextsAndResultOfTheCodes)
{
    struct Case {
        CardStatusCodes codes;
        std::uint32_t links;
        std::vector<std::string> texts;
        int result;
    };
    // In the first row the layer 2 codes {3, 6} give "TEI assigned" for link 1 and "Multiple frame
    // established" for link 2, and the layer 3 codes {0, 3} give inactive and active. The signal
    // codes count only when the line code is 0: line code 3 with signals 9 and 9 still reads INFO
    // 4 and INFO 3. Link 2 is described for a link count of 2; the rows with 1 and 3 expect "Link
    // not configured".
    const Case cases[] = {
        {{1, 0, 0, {3, 6}, {0, 3}}, 2,
         {"Layer 1 active", "INFO 4", "INFO 3", "TEI assigned", "Layer 3 inactive", "Multiple frame established", "Layer 3 active"},
         kCardActive},
        {{0, 2, 1, {0, 0}, {0, 0}}, 1,
         {"Layer 1 inactive", "INFO 2", "INFO 1", "TEI unassigned", "Layer 3 inactive", "Link not configured",
          "Link not configured"},
         kCardLayer1Inactive},
        {{0, 4, 2, {}, {}}, 1,
         {"Layer 1 inactive", "INFO 4", "INFO 3", "TEI unassigned", "Layer 3 inactive", "Link not configured",
          "Link not configured"},
         kCardLayer1Inactive},
        {{0, 0, 0, {}, {}}, 1,
         {"Layer 1 inactive", "INFO 0 - No signal", "INFO 0 - No signal", "TEI unassigned", "Layer 3 inactive",
          "Link not configured", "Link not configured"},
         kCardLayer1Inactive},
        {{0, 3, 3, {}, {}}, 1,
         {"Layer 1 inactive", "Signal unknown", "Signal unknown", "TEI unassigned", "Layer 3 inactive",
          "Link not configured", "Link not configured"},
         kCardLayer1Inactive},
        {{3, 9, 9, {6, 6}, {3, 3}}, 2,
         {"Layer 3 active for all configured links", "INFO 4", "INFO 3", "Multiple frame established", "Layer 3 active",
          "Multiple frame established", "Layer 3 active"},
         kCardLayer3Active},
        {{2, 0, 0, {6, 0}, {0, 0}}, 3,
         {"Layer 2 active for all configured links", "INFO 4", "INFO 3", "Multiple frame established", "Layer 3 inactive",
          "Link not configured", "Link not configured"},
         kCardActive},
        {{7, 0, 0, {}, {}}, 1,
         {"Status unknown", "INFO 4", "INFO 3", "TEI unassigned", "Layer 3 inactive", "Link not configured",
          "Link not configured"},
         kCardActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line code " << int(c.codes.line));
        StatusTexts texts;
        EXPECT_EQ(RenderCardStatus(c.codes, c.links, texts.Buffers()), c.result);
        EXPECT_EQ(texts.All(), c.texts);
    }
}

TEST(CardStatus, AbsentBuffersAreLeftOut)
{
    std::string line;
    // Only the first pointer is supplied. The result must come from the codes and not from the
    // rendered texts, since six of those are never produced here.
    EXPECT_EQ(RenderCardStatus(CardStatusCodes{3, 0, 0, {}, {}}, 2, CardStatusTexts{&line}), kCardLayer3Active);
    EXPECT_EQ(line, "Layer 3 active for all configured links");
}

TEST(CardStatus, OneLinkAsksNoLinkTwo)
{
    AdapterFixture fixture(FastConfig(driver::ScenarioKind::LineDown));
    ASSERT_TRUE(fixture.OpenDoc());
    // Opening the document sends requests of its own, so the tap is emptied to leave just those of
    // the status call.
    fixture.Driver().Tap().Clear();
    StatusTexts texts;
    std::string failure;
    EXPECT_EQ(fixture.Doc().GetCardStatus(failure, 1, texts.Buffers()), kCardLayer1Inactive);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(texts.All(), (std::vector<std::string>{"Layer 1 inactive", "INFO 0 - No signal", "INFO 0 - No signal",
                                                     "TEI unassigned", "Layer 3 inactive", "Link not configured",
                                                     "Link not configured"}));
    // The line is asked first and then link 1. Link 2 gets its "Link not configured" texts without
    // a request.
    EXPECT_EQ(fixture.SentOpcodes(), (std::vector<std::uint32_t>{protocol::kOpLineGetStatus, protocol::kOpLinkGetStatus}));
}

TEST(CardStatus, TwoLinksAskBoth)
{
    AdapterFixture fixture(FastConfig(driver::ScenarioKind::LineDown));
    ASSERT_TRUE(fixture.OpenDoc());
    fixture.Driver().Tap().Clear();
    StatusTexts texts;
    std::string failure;
    fixture.Doc().GetCardStatus(failure, 2, texts.Buffers());
    // Index 5 is the layer 2 text of link 2. Its change from "Link not configured" to a real state
    // shows that the second link request was used.
    EXPECT_EQ(texts.t[5], "TEI unassigned");
    EXPECT_EQ(fixture.SentOpcodes(), (std::vector<std::uint32_t>{protocol::kOpLineGetStatus, protocol::kOpLinkGetStatus,
                                                                 protocol::kOpLinkGetStatus}));
}

TEST(CardStatus, FailuresKeepThePresetTexts)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    const std::vector<std::string> preset{"Unable to determine status", "Unable to determine signal",
                                          "Unable to determine signal", "Unable to determine link state",
                                          "Unable to determine link state", "Unable to determine link state",
                                          "Unable to determine link state"};
    struct Case {
        const char* what;
        void (*fault)(driver::FaultConfig&);
        int result;
        std::string failure;
        std::vector<std::string> messages;
        bool open;
    };
    // When the line request fails, the result is kCardStatusUnavailable. When only the link
    // request fails, the line answer has already settled the result as layer 1 inactive, yet the
    // line text keeps its preset too, so a caller must not expect result and texts to agree. A
    // refusal fills the failure text and leaves the connection open; a time-out shows a box and
    // closes it.
    const Case cases[] = {
        {"line status refused", [](driver::FaultConfig& f) { f.statusCode = 5, f.statusOpcode = protocol::kOpLineGetStatus; },
         kCardStatusUnavailable, "TavLineGetStatus Response 5", {}, true},
        {"line status late", [](driver::FaultConfig& f) { f.noAnswerOpcode = protocol::kOpLineGetStatus; },
         kCardStatusUnavailable, "", {"LineGetStatus response timed out"}, false},
        {"link status refused", [](driver::FaultConfig& f) { f.statusCode = 5, f.statusOpcode = protocol::kOpLinkGetStatus; },
         kCardLayer1Inactive, "TavLinkGetStatus Response 5", {}, true},
        {"link status late", [](driver::FaultConfig& f) { f.noAnswerOpcode = protocol::kOpLinkGetStatus; },
         kCardLayer1Inactive, "", {"LinkGetStatus response timed out"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver::DriverConfig config = FastConfig(driver::ScenarioKind::LineDown);
        c.fault(config.faults);
        AdapterFixture fixture(config);
        ASSERT_TRUE(fixture.OpenDoc());
        StatusTexts texts;
        std::string failure;
        EXPECT_EQ(fixture.Doc().GetCardStatus(failure, 2, texts.Buffers()), c.result);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(texts.All(), preset);
        EXPECT_EQ(fixture.Ui().MessageTexts(), c.messages);
        EXPECT_EQ(fixture.Doc().IsConnectionOpen(), c.open);
        EXPECT_FALSE(fixture.Doc().IsRequestPending());
    }
}

TEST(CardStatus, AClosedConnectionGivesTheCallFailure)
{
    AdapterFixture fixture(FastConfig());
    ASSERT_TRUE(fixture.OpenDoc());
    std::string failure;
    // The same string is passed to both calls, so the text checked at the end must be the one
    // written by the status call.
    fixture.Doc().CloseConnection(failure);
    StatusTexts texts;
    EXPECT_EQ(fixture.Doc().GetCardStatus(failure, 2, texts.Buffers()), kCardStatusUnavailable);
    EXPECT_EQ(failure, "Tav LineGetStatus 6");
}

}  // namespace
}  // namespace tovik::test
