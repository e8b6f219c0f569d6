// The trace commands with their questions and requests, and the live capture from the driver to
// the appended records.

#include "tests/connection/ConnectionTestSupport.h"

#include "connection/ConnectionTexts.h"
#include "docview/Commands.h"
#include "platform/File.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"
#include "tracefile/TraceFormat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tovik::test {
namespace {

using namespace tovik::connection;

// Drives the adapter document's trace commands against a simulated driver and checks them from
// three sides: what the scripted window side was asked and shown, which trace masks reached the
// driver, and which records arrived in the buffer. A command may start the reader, which posts
// records to the queue of the document's trace view; they are appended when the test pumps that
// queue on its own thread. Which view gets the records depends on the order of registration, so
// the order of Show, AddView and the commands is part of what is tested. A view has to outlive the
// reader posting to it or be taken off the document first, which decides the order of declarations
// in the tests.
const std::string kRestart(kRestartTraceQuestion);

bool Checked(CTovikMonDoc& doc, docview::CommandId id)
{
    // The document is the route's only target, so the check mark is its own answer.
    return docview::CommandRoute({&doc}).Update(id).IsChecked();
}

// Each record once and none left out: the sequence numbers rise by one from the first.
void ExpectEveryRecordOnce(const trace::CTraceBuffer& buffer)
{
    // A buffer with no record or just one passes unchecked, so callers pump records in first.
    for (int i = 1; i < buffer.GetRecordCount(); ++i)
        EXPECT_EQ(buffer.GetSequence(i), buffer.GetSequence(i - 1) + 1) << i;
}

class TraceCommands : public ::testing::Test {
protected:
    TraceCommands() : fixture(FastConfig(driver::ScenarioKind::Calls))
    {
        // Registered before any command runs, so the reader has a trace view from its first start.
        view.Show(fixture.Doc());
        EXPECT_TRUE(fixture.OpenDoc());
        // Drops what the open itself sent; the masks a test then reads are those of its own
        // commands.
        fixture.Driver().Tap().Clear();
    }
    CTovikMonDoc& Doc() { return fixture.Doc(); }
    ScriptedUi& Ui() { return fixture.Ui(); }
    bool Running() { return Doc().GetTraceBuffer()->IsReaderRunning(); }

    // Destroyed after the document, whose reader posts to it.
    QueueView view;
    // Has to stay below view: members are destroyed in reverse order, so the document goes first.
    AdapterFixture fixture;
};

// One document goes through all the steps, so each starts from the mask the step before left, and
// the rows cannot be reordered.
TEST_F(TraceCommands, TheSequenceOfTheThreeKinds)
{
    // mask is the document's whole mask after the step; masksSent is what went to the driver
    // during it, in order.
    struct Step {
        const char* what;
        void (CTovikMonDoc::*command)();
        bool answer;
        std::uint32_t mask;
        std::vector<std::string> questions;
        std::vector<std::uint32_t> masksSent;
        bool running;
    };
    // D channel counts 4, ASCII 8 and layer 1 16, so the mask goes 4, 4 + 8 = 12, 12 - 4 = 8, 0,
    // 16. Answering Yes sends 0 and then the new mask; starting the reader sends the mask once
    // more. Hence {0, 4, 4} for a Yes with a start, {0, 12} for a Yes while the reader runs, and
    // {16} for a No with a start.
    const Step steps[] = {
        {"D channel on", &CTovikMonDoc::OnDChannelTrace, true, 4, {kRestart}, {0, 4, 4}, true},
        {"ASCII on", &CTovikMonDoc::OnAsciiTrace, true, 12, {kRestart}, {0, 12}, true},
        {"D channel off", &CTovikMonDoc::OnDChannelTrace, true, 8, {kRestart}, {0, 8}, true},
        {"ASCII off: the reader stops, the adapter is not told", &CTovikMonDoc::OnAsciiTrace, true, 0, {}, {}, false},
        {"Layer 1 on, question answered No", &CTovikMonDoc::OnLayer1Trace, false, 16, {kRestart}, {16}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Questions and sent requests are counted per step; the status texts are left to add up
        // for the check after the loop.
        Ui().questions.clear();
        Ui().answers = {step.answer};
        fixture.Driver().Tap().Clear();
        (Doc().*step.command)();
        EXPECT_EQ(Doc().GetTraceMask(), step.mask);
        EXPECT_EQ(Ui().QuestionTexts(), step.questions);
        // Switching the last kind off asks nothing, and then there is no first question to look
        // at.
        if (!step.questions.empty()) {
            EXPECT_EQ(Ui().questions[0].caption, "Information");
        }
        EXPECT_EQ(fixture.SentTraceMasks(), step.masksSent);
        EXPECT_EQ(Running(), step.running);
        EXPECT_EQ(Checked(Doc(), docview::kCmdDChannelTrace), Doc().IsDChannelTrace());
        EXPECT_EQ(Checked(Doc(), docview::kCmdAsciiTrace), Doc().IsAsciiTrace());
        EXPECT_EQ(Checked(Doc(), docview::kCmdLayer1Trace), Doc().IsLayer1Trace());
    }
    // The reader was started twice, each time with the status text.
    const std::string status = std::string(kTraceStatusPrefix) + Doc().GetCaptureFilePath();
    // Only the first and the last step find the reader stopped and start it.
    EXPECT_EQ(Ui().statusTexts, (std::vector<std::string>{status, status}));
    EXPECT_TRUE(Ui().messages.empty());
}

// Kinds set together are one change of the adapter's trace: started with all of them, or
// restarted once, where the commands one after the other would tell the adapter each step.
TEST_F(TraceCommands, KindsSetTogetherAreOneChange)
{
    const std::uint32_t dChannelAndLayer1 = protocol::kTraceMaskDChannel | protocol::kTraceMaskLayer1;
    Ui().answers = {true};
    Doc().SetTraceKinds(dChannelAndLayer1);
    // The same pattern as starting with a single kind: 0 and the mask for the Yes, then the mask
    // again for the reader's start.
    EXPECT_EQ(fixture.SentTraceMasks(), (std::vector<std::uint32_t>{0, dChannelAndLayer1, dChannelAndLayer1}));
    EXPECT_TRUE(Running());
    EXPECT_TRUE(Doc().IsDChannelTrace());
    EXPECT_FALSE(Doc().IsAsciiTrace());
    EXPECT_TRUE(Doc().IsLayer1Trace());

    fixture.Driver().Tap().Clear();
    Ui().answers = {true};
    // The argument replaces the kinds instead of adding to them: the D channel goes, ASCII comes
    // and layer 1 stays, with a single 0 in between.
    Doc().SetTraceKinds(protocol::kTraceMaskAscii | protocol::kTraceMaskLayer1);
    EXPECT_EQ(fixture.SentTraceMasks(),
              (std::vector<std::uint32_t>{0, protocol::kTraceMaskAscii | protocol::kTraceMaskLayer1}));
    EXPECT_TRUE(Running());
    EXPECT_EQ(Ui().QuestionTexts(), (std::vector<std::string>{kRestart, kRestart}));
    // The texts are not cleared between the two calls, so a second start of the reader would show
    // here as a second entry.
    const std::string status = std::string(kTraceStatusPrefix) + Doc().GetCaptureFilePath();
    EXPECT_EQ(Ui().statusTexts, std::vector<std::string>{status}) << "started once";
}

TEST(TraceCommand, ATraceThatCannotBeEnabledIsNotRead)
{
    driver::DriverConfig config = FastConfig();
    config.faults.statusCode = 5;
    // The fault is tied to this opcode, so the open still succeeds and only trace control is
    // refused.
    config.faults.statusOpcode = protocol::kOpLineTraceControl;
    QueueView refusedView;
    AdapterFixture refused(config);
    refusedView.Show(refused.Doc());
    ASSERT_TRUE(refused.OpenDoc());
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Yes: the disable fails too, and the command goes on" : "No");
        // Also drops anything shown by the switching off that ended the round before.
        refused.Ui().messages.clear();
        refused.Ui().answers = {answer};
        refused.Doc().OnDChannelTrace();
        EXPECT_EQ(refused.Ui().MessageTexts(), std::vector<std::string>{std::string(kCouldNotStartTraceText)});
        EXPECT_TRUE(refused.Doc().IsDChannelTrace()) << "the flag stays set";
        EXPECT_FALSE(refused.Doc().GetTraceBuffer()->IsReaderRunning());
        refused.Doc().OnDChannelTrace();  // off again: nothing runs, so the adapter is asked once more
    }
}

TEST(TraceCommand, ACapturePathTooLongForTheReaderIsRefused)
{
    QueueView longView;
    AdapterFixture fixture(FastConfig());
    std::filesystem::path directory = fixture.Dir().Path();
    // Grows the path by short components, since common file systems refuse a single name of more
    // than 255 bytes. Each turn adds 61 characters with the separator: from 20 the length goes 81,
    // 142, 203, 264, and the loop ends.
    while (directory.string().size() <= 255)
        directory /= std::string(60, 'd');
    std::filesystem::create_directories(directory);
    fixture.Doc().SetCaptureDirectory(directory);
    longView.Show(fixture.Doc());
    ASSERT_TRUE(fixture.OpenDoc());
    ASSERT_GT(fixture.Doc().GetCaptureFilePath().size(), 255u);
    fixture.Doc().OnDChannelTrace();
    EXPECT_FALSE(fixture.Doc().GetTraceBuffer()->IsReaderRunning());
    EXPECT_TRUE(fixture.Ui().statusTexts.empty());
    // This refusal arrives as a platform message, not through the scripted window side.
    const auto shown = fixture.PlatformMessages().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind(std::string(trace::kCapturePathTooLongText), 0), 0u) << shown[0];
}

TEST_F(TraceCommands, LiveRecordsAreAppendedInOrderAndARestartTellsTheViews)
{
    Doc().OnDChannelTrace();
    ASSERT_TRUE(Running());
    ASSERT_TRUE(PumpUntil(view, 40));
    const trace::CTraceBuffer& buffer = *Doc().GetTraceBuffer();
    // The count holds still here, because records are appended only while the test pumps. Equal
    // sizes also keep the indexes in the loop within the buffer.
    ASSERT_EQ(static_cast<std::size_t>(buffer.GetRecordCount()), view.appended.size());
    for (std::size_t i = 0; i < view.appended.size(); ++i) {
        // The hint carries the index of the new record: 0, 1, 2 and so on.
        EXPECT_EQ(view.appended[i], static_cast<docview::HintValue>(i));
        EXPECT_EQ(buffer.GetKindTag(static_cast<int>(i)), "DCH");
    }
    EXPECT_EQ(buffer.GetSequence(0), 1);

    // Switching off stops the reader but keeps the records, so the next start is one over a filled
    // buffer.
    Doc().OnDChannelTrace();
    EXPECT_FALSE(Running());
    EXPECT_EQ(view.restarted, 0);
    const std::size_t before = view.appended.size();
    Doc().OnDChannelTrace();
    EXPECT_EQ(view.restarted, 1) << "restarted over records";
    // The view's list runs on over the restart, so the target is counted from before: with 40 rows
    // there, it waits for 50.
    ASSERT_TRUE(PumpUntil(view, before + 10));
    // No record is handed over twice: the sequence numbers keep rising.
    ExpectEveryRecordOnce(buffer);
}

// Two adapter documents in one program, the first tracing flat out while a second one is opened,
// asked for its statistics and closed, a few times over: the second one's requests are answered,
// the first one's after each close too, and nothing times out.
TEST(TraceCommand, TwoAdapterDocumentsKeepTheirAnswersApart)
{
    driver::DriverConfig config = ConfigWithAdapters({"Card0", "Card1"});
    config.scenario = driver::ScenarioKind::Calls;
    QueueView view;
    AdapterFixture fixture(config);
    // Answers the question which adapter to open, by index; the second document takes 1 below.
    fixture.Ui().selections = {0};
    view.Show(fixture.Doc());
    ASSERT_TRUE(fixture.OpenDoc());
    fixture.Doc().OnDChannelTrace();
    ASSERT_TRUE(PumpUntil(view, 40));

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        fixture.Ui().selections = {1};
        // Shares the window side with the first document, so the message check at the end covers
        // both.
        CTovikMonDoc second(fixture.Ui());
        second.SetCaptureDirectory(fixture.Dir().Path());
        ASSERT_TRUE(second.OnOpenDocument("adapter"));
        EXPECT_EQ(second.GetAdapterIndex(), 1);
        std::string failure;
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(second.GetLineStatistics(failure)) << i << ": " << failure;
        second.Close();
        ASSERT_TRUE(fixture.Doc().GetLineStatistics(failure)) << failure;
        // Counted from the rows already there, so only fresh records satisfy it; a fixed number
        // would already have been reached in later rounds.
        ASSERT_TRUE(PumpUntil(view, view.appended.size() + 40)) << "the first document's trace stopped";
    }
    fixture.CloseDoc();
    EXPECT_EQ(fixture.Ui().MessageTexts(), std::vector<std::string>{});
}

// A window of the document that does not show the trace.
class OtherView : public docview::View {
public:
    void OnUpdate(docview::View*, docview::UpdateHint, docview::HintValue) override {}
};

// An open document whose trace windows each test makes and closes itself.
class TraceViews : public ::testing::Test {
protected:
    TraceViews() : fixture(FastConfig(driver::ScenarioKind::Calls)) { EXPECT_TRUE(fixture.OpenDoc()); }
    CTovikMonDoc& Doc() { return fixture.Doc(); }
    bool Running() { return Doc().GetTraceBuffer()->IsReaderRunning(); }

    // The views here are locals of the test bodies and go before the document does, so closing one
    // reaches a document that is still open.
    AdapterFixture fixture;
};

TEST_F(TraceCommands, TheRecordsGoToTheFirstTraceViewRegistered)
{
    OtherView other;
    Doc().AddView(other, nullptr);  // not a trace view, and after the first
    QueueView second;
    second.Show(Doc());
    Doc().OnDChannelTrace();
    EXPECT_EQ(Doc().GetTraceView(), &view);
    ASSERT_TRUE(PumpUntil(view, 3));
    // Only the first view is pumped, so anything posted to the second would still be queued.
    EXPECT_EQ(second.HandOffs().QueuedCount(), 0u) << "nothing is posted to the second";
}

TEST_F(TraceViews, ClosingTheTraceViewHandsTheTraceToTheNextOne)
{
    // Held by pointer so that it can be closed in the middle of the test.
    auto first = std::make_unique<QueueView>();
    first->Show(Doc());
    QueueView next;
    next.Show(Doc());
    Doc().OnDChannelTrace();
    ASSERT_EQ(Doc().GetTraceView(), first.get());
    ASSERT_TRUE(PumpUntil(*first, 5));
    // A record waits in the closing view's queue, never taken there.
    ASSERT_TRUE(first->HandOffs().WaitForPost(std::chrono::milliseconds(kPatienceMs)));
    const std::size_t taken = first->appended.size();
    first.reset();
    EXPECT_TRUE(Running());
    EXPECT_EQ(Doc().GetTraceView(), &next);
    ASSERT_TRUE(PumpUntil(next, taken + 10));
    // The record left waiting in the closed view's queue has to turn up as well; losing it would
    // leave a gap in the numbers.
    ExpectEveryRecordOnce(*Doc().GetTraceBuffer());
    // Still the first record: the hand-over did not begin the buffer anew.
    EXPECT_EQ(Doc().GetTraceBuffer()->GetSequence(0), 1);
}

TEST_F(TraceViews, ClosingTheOnlyTraceViewStopsTheReaderUntilAnotherComes)
{
    OtherView other;
    Doc().AddView(other, nullptr);  // keeps the document open, as a card status window does
    auto trace = std::make_unique<QueueView>();
    trace->Show(Doc());
    Doc().OnDChannelTrace();
    ASSERT_TRUE(PumpUntil(*trace, 5));
    ASSERT_TRUE(trace->HandOffs().WaitForPost(std::chrono::milliseconds(kPatienceMs)));
    trace.reset();  // the reader would post into the freed view
    EXPECT_FALSE(Running());
    EXPECT_EQ(Doc().GetTraceView(), nullptr);
    EXPECT_TRUE(Doc().IsDChannelTrace()) << "the trace stays on";

    // Read while no reader runs, so the number cannot change before the new view comes.
    const int before = Doc().GetTraceBuffer()->GetRecordCount();
    QueueView reopened;
    reopened.Show(Doc());
    // Showing the view is enough to start the reader again; no command is given.
    EXPECT_TRUE(Running());
    EXPECT_EQ(Doc().GetTraceView(), &reopened);
    ASSERT_TRUE(PumpUntil(reopened, 5));
    EXPECT_GT(Doc().GetTraceBuffer()->GetRecordCount(), before);
    ExpectEveryRecordOnce(*Doc().GetTraceBuffer());
}

TEST_F(TraceViews, AViewThatComesAfterTheStartTakesTheRecordsFromTheFirst)
{
    OtherView other;
    Doc().AddView(other, nullptr);
    Doc().OnDChannelTrace();
    ASSERT_TRUE(Running());
    // The reader runs with no view to take its records.
    EXPECT_EQ(Doc().GetTraceView(), nullptr);
    QueueView late;
    late.Show(Doc());
    EXPECT_EQ(Doc().GetTraceView(), &late);
    ASSERT_TRUE(PumpUntil(late, 5));
    // What was read before the view came is kept for it, beginning with the first record.
    EXPECT_EQ(Doc().GetTraceBuffer()->GetSequence(0), 1);
    ExpectEveryRecordOnce(*Doc().GetTraceBuffer());
}

TEST_F(TraceCommands, CardStatusOpensAndClosesItsWindow)
{
    // 1 switches the updates on and 0 off; -1 is used below to read the setting back.
    Doc().EnableStatsUpdate(1);
    Doc().OnCardStatus();
    EXPECT_TRUE(Doc().IsStatusShown());
    EXPECT_TRUE(Checked(Doc(), docview::kCmdCardStatus));
    EXPECT_EQ(Ui().cardWindowsCreated, 1);
    // One text for the line's status, two for its signals and four for link states.
    EXPECT_EQ(Ui().cardWindowTexts.size(), 7u);
    EXPECT_EQ(Ui().cardWindowFailure, "");
    EXPECT_EQ(Doc().EnableStatsUpdate(-1), 1);
    Doc().OnCardStatus();
    EXPECT_FALSE(Doc().IsStatusShown());
    EXPECT_FALSE(Checked(Doc(), docview::kCmdCardStatus));
    EXPECT_EQ(Ui().cardWindowsDestroyed, 1);

    // Closed by its close box: the command of the sheet's destruction clears the flag.
    Doc().OnCardStatus();
    // Only the command is sent here, so the flag is cleared without a second OnCardStatus.
    ASSERT_TRUE(docview::CommandRoute({&Doc()}).Dispatch(docview::ID_CARD_STATUS_CLOSED));
    EXPECT_FALSE(Doc().IsStatusShown());

    Ui().cardWindowFails = true;
    // Switched off first, so that the 1 read back below can only come from the command whose
    // window failed.
    Doc().EnableStatsUpdate(0);
    Doc().OnCardStatus();
    EXPECT_FALSE(Doc().IsStatusShown());
    EXPECT_EQ(Doc().EnableStatsUpdate(-1), 1) << "enabled all the same";
}

TEST_F(TraceCommands, CardStatusWindowWithoutAnAnswerShowsThePresetTexts)
{
    // Cuts the waits to a fiftieth, as the request for the status will get no answer.
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    std::string failure;
    // Closes the connection underneath a document that stays open, so the window is still made but
    // has nothing to read.
    Doc().CloseConnection(failure);
    Doc().OnCardStatus();
    EXPECT_EQ(Ui().cardWindowTexts,
              (std::vector<std::string>{"Unable to determine status", "Unable to determine signal",
                                        "Unable to determine signal", "Unable to determine link state",
                                        "Unable to determine link state", "Unable to determine link state",
                                        "Unable to determine link state"}));
    EXPECT_EQ(Ui().cardWindowFailure, "Tav LineGetStatus 6");
}

}  // namespace
}  // namespace tovik::test
