// The trace commands with their questions and requests, the live capture from the driver to the
// appended records, and the capture file's fate when the document closes.

#include "tests/connection/ConnectionTestSupport.h"

#include "connection/ConnectionTexts.h"
#include "docview/Commands.h"
#include "platform/File.h"
#include "platform/Timeouts.h"
#include "tracefile/TraceFormat.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tovik::test {
namespace {

using namespace tovik::connection;

const std::string kRestart(kRestartTraceQuestion);

bool Checked(CTovikMonDoc& doc, docview::CommandId id)
{
    return docview::CommandRoute({&doc}).Update(id).IsChecked();
}

// Pumps the view until it has appended at least count records; false when they do not come.
bool PumpUntil(QueueView& view, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (view.appended.size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        view.RunHandOffs(std::chrono::milliseconds(100));
    }
    return true;
}

// Each record once and none left out: the sequence numbers rise by one from the first.
void ExpectEveryRecordOnce(const trace::CTraceBuffer& buffer)
{
    for (int i = 1; i < buffer.GetRecordCount(); ++i)
        EXPECT_EQ(buffer.GetSequence(i), buffer.GetSequence(i - 1) + 1) << i;
}

class TraceCommands : public ::testing::Test {
protected:
    TraceCommands() : fixture(FastConfig(driver::ScenarioKind::Calls))
    {
        view.Show(fixture.Doc());
        EXPECT_TRUE(fixture.OpenDoc());
        fixture.Driver().Tap().Clear();
    }
    CTovikMonDoc& Doc() { return fixture.Doc(); }
    ScriptedUi& Ui() { return fixture.Ui(); }
    bool Running() { return Doc().GetTraceBuffer()->IsReaderRunning(); }

    // Destroyed after the document, whose reader posts to it.
    QueueView view;
    AdapterFixture fixture;
};

TEST_F(TraceCommands, TheSequenceOfTheThreeKinds)
{
    struct Step {
        const char* what;
        void (CTovikMonDoc::*command)();
        bool answer;
        std::uint32_t mask;
        std::vector<std::string> questions;
        std::vector<std::uint32_t> masksSent;
        bool running;
    };
    const Step steps[] = {
        {"D channel on", &CTovikMonDoc::OnDChannelTrace, true, 4, {kRestart}, {0, 4, 4}, true},
        {"ASCII on", &CTovikMonDoc::OnAsciiTrace, true, 12, {kRestart}, {0, 12}, true},
        {"D channel off", &CTovikMonDoc::OnDChannelTrace, true, 8, {kRestart}, {0, 8}, true},
        {"ASCII off: the reader stops, the adapter is not told", &CTovikMonDoc::OnAsciiTrace, true, 0, {}, {}, false},
        {"Layer 1 on, question answered No", &CTovikMonDoc::OnLayer1Trace, false, 16, {kRestart}, {16}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Ui().questions.clear();
        Ui().answers = {step.answer};
        fixture.Driver().Tap().Clear();
        (Doc().*step.command)();
        EXPECT_EQ(Doc().GetTraceMask(), step.mask);
        EXPECT_EQ(Ui().QuestionTexts(), step.questions);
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
    EXPECT_EQ(Ui().statusTexts, (std::vector<std::string>{status, status}));
    EXPECT_TRUE(Ui().messages.empty());
}

TEST(TraceCommand, ATraceThatCannotBeEnabledIsNotRead)
{
    driver::DriverConfig config = FastConfig();
    config.faults.statusCode = 5;
    config.faults.statusOpcode = tav::kOpLineTraceControl;
    QueueView refusedView;
    AdapterFixture refused(config);
    refusedView.Show(refused.Doc());
    ASSERT_TRUE(refused.OpenDoc());
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Yes: the disable fails too, and the command goes on" : "No");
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
    ASSERT_EQ(static_cast<std::size_t>(buffer.GetRecordCount()), view.appended.size());
    for (std::size_t i = 0; i < view.appended.size(); ++i) {
        EXPECT_EQ(view.appended[i], static_cast<docview::HintValue>(i));
        EXPECT_EQ(buffer.GetKindTag(static_cast<int>(i)), "DCH");
    }
    EXPECT_EQ(buffer.GetSequence(0), 1);

    Doc().OnDChannelTrace();
    EXPECT_FALSE(Running());
    EXPECT_EQ(view.restarted, 0);
    const std::size_t before = view.appended.size();
    Doc().OnDChannelTrace();
    EXPECT_EQ(view.restarted, 1) << "restarted over records";
    ASSERT_TRUE(PumpUntil(view, before + 10));
    // No record is handed over twice: the sequence numbers keep rising.
    ExpectEveryRecordOnce(buffer);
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
    EXPECT_EQ(second.HandOffs().QueuedCount(), 0u) << "nothing is posted to the second";
}

TEST_F(TraceViews, ClosingTheTraceViewHandsTheTraceToTheNextOne)
{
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
    ExpectEveryRecordOnce(*Doc().GetTraceBuffer());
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

    const int before = Doc().GetTraceBuffer()->GetRecordCount();
    QueueView reopened;
    reopened.Show(Doc());
    EXPECT_TRUE(Running());
    EXPECT_EQ(Doc().GetTraceView(), &reopened);
    ASSERT_TRUE(PumpUntil(reopened, 5));
    EXPECT_GT(Doc().GetTraceBuffer()->GetRecordCount(), before);
    ExpectEveryRecordOnce(*Doc().GetTraceBuffer());
}

TEST_F(TraceCommands, CardStatusOpensAndClosesItsWindow)
{
    Doc().EnableStatsUpdate(1);
    Doc().OnCardStatus();
    EXPECT_TRUE(Doc().IsStatusShown());
    EXPECT_TRUE(Checked(Doc(), docview::kCmdCardStatus));
    EXPECT_EQ(Ui().cardWindowsCreated, 1);
    EXPECT_EQ(Ui().cardWindowTexts.size(), 7u);
    EXPECT_EQ(Ui().cardWindowFailure, "");
    EXPECT_EQ(Doc().EnableStatsUpdate(-1), 1);
    Doc().OnCardStatus();
    EXPECT_FALSE(Doc().IsStatusShown());
    EXPECT_FALSE(Checked(Doc(), docview::kCmdCardStatus));
    EXPECT_EQ(Ui().cardWindowsDestroyed, 1);

    // Closed by its close box: the command of the sheet's destruction clears the flag.
    Doc().OnCardStatus();
    ASSERT_TRUE(docview::CommandRoute({&Doc()}).Dispatch(docview::ID_CARD_STATUS_CLOSED));
    EXPECT_FALSE(Doc().IsStatusShown());

    Ui().cardWindowFails = true;
    Doc().EnableStatsUpdate(0);
    Doc().OnCardStatus();
    EXPECT_FALSE(Doc().IsStatusShown());
    EXPECT_EQ(Doc().EnableStatsUpdate(-1), 1) << "enabled all the same";
}

TEST_F(TraceCommands, CardStatusWindowWithoutAnAnswerShowsThePresetTexts)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    std::string failure;
    Doc().CloseConnection(failure);
    Doc().OnCardStatus();
    EXPECT_EQ(Ui().cardWindowTexts,
              (std::vector<std::string>{"Unable to determine status", "Unable to determine signal",
                                        "Unable to determine signal", "Unable to determine link state",
                                        "Unable to determine link state", "Unable to determine link state",
                                        "Unable to determine link state"}));
    EXPECT_EQ(Ui().cardWindowFailure, "Tav LineGetStatus 6");
}

bool IsBinaryLog(const std::string& path)
{
    const std::string text = ReadFileText(path);
    return text.size() > tracefile::kFileHeaderSize && text.rfind("Fenn Intl Binary Trace File", 0) == 0 &&
           text.find("Seq #") == std::string::npos;
}

bool IsTextListing(const std::string& path)
{
    return ReadFileText(path).find("Seq #") != std::string::npos;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The capture file's fate at the close, with a few records in it.
class CaptureDecision : public TraceCommands {
protected:
    void Capture()
    {
        Doc().OnDChannelTrace();  // the restart question is answered No
        ASSERT_TRUE(PumpUntil(view, 5));
        capture = Doc().GetCaptureFilePath();
        Ui().questions.clear();
    }
    void Close(bool viaSave = false)
    {
        if (viaSave)
            Doc().OnFileSave();
        fixture.CloseDoc();
    }
    std::string Target(const std::string& name) const { return fixture.Dir().File(name).string(); }

    std::string capture;
};

std::string QuestionT(const std::string& extension)
{
    return std::string(kTextFilterLogExtensionStart) + extension + std::string(kTextFilterLogExtensionEnd);
}

std::string QuestionB(const std::string& extension)
{
    return std::string(kBinaryFilterTextExtensionStart) + extension + std::string(kBinaryFilterTextExtensionEnd);
}

TEST_F(CaptureDecision, NoToTheQuestionDeletes)
{
    Capture();
    Close();
    EXPECT_EQ(Ui().QuestionTexts(), std::vector<std::string>{std::string(kNotSavedQuestion)});
    EXPECT_TRUE(Ui().saveDialogs.empty());
    EXPECT_FALSE(Exists(capture));
}

TEST_F(CaptureDecision, CancelledDialogDeletes)
{
    Capture();
    Ui().answers = {true};
    Close();
    ASSERT_EQ(Ui().saveDialogs.size(), 1u);
    const SaveFileDialog& dialog = Ui().saveDialogs[0];
    EXPECT_EQ(dialog.defaultExtension, "txt");
    EXPECT_EQ(dialog.initialName, capture);
    EXPECT_EQ(dialog.filter, "ASCII Text files (*.txt)|*.txt|Binary files (*.log)|*.log||");
    EXPECT_FALSE(dialog.promptOverwrite);
    EXPECT_TRUE(dialog.pathMustExist);
    EXPECT_FALSE(Exists(capture));
}

TEST(CaptureDecisionTable, FilterAndExtension)
{
    struct Case {
        const char* name;
        int filter;
        std::vector<std::string> questions;  // after the first
        bool text;
    };
    const Case cases[] = {
        {"trace.txt", 1, {}, true},
        {"trace.log", 1, {QuestionT("log")}, true},
        {"trace.TXT", 1, {}, false},
        {"trace.dat", 1, {}, false},
        {"trace.log", 2, {}, false},
        {"trace.txt", 2, {QuestionB("txt")}, false},
        {"trace", 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " with filter " << c.filter);
        QueueView caseView;
        AdapterFixture f(FastConfig(driver::ScenarioKind::Calls));
        caseView.Show(f.Doc());
        ASSERT_TRUE(f.OpenDoc());
        f.Doc().OnDChannelTrace();
        ASSERT_TRUE(PumpUntil(caseView, 5));
        const std::string path = f.Doc().GetCaptureFilePath();
        f.Ui().questions.clear();
        const std::string target = f.Dir().File(c.name).string();
        f.Ui().answers = {true, true};
        f.Ui().saveChoices.push_back(SaveFileChoice{target, c.filter});
        f.CloseDoc();
        std::vector<std::string> questions{std::string(kNotSavedQuestion)};
        questions.insert(questions.end(), c.questions.begin(), c.questions.end());
        EXPECT_EQ(f.Ui().QuestionTexts(), questions);
        EXPECT_FALSE(Exists(path)) << "the capture is moved or converted";
        if (c.text) {
            EXPECT_TRUE(IsTextListing(target));
            EXPECT_TRUE(Exists(f.Dir().File(std::filesystem::path(c.name).stem().string() + ".ext").string()));
        } else {
            EXPECT_TRUE(IsBinaryLog(target));
        }
    }
}

TEST_F(CaptureDecision, NoToTheExtensionQuestionShowsTheDialogAgain)
{
    Capture();
    Ui().answers = {true, false};
    Ui().saveChoices.push_back(SaveFileChoice{Target("trace.log"), 1});
    Close();
    ASSERT_EQ(Ui().saveDialogs.size(), 2u);
    EXPECT_EQ(Ui().saveDialogs[1].initialName, Target("trace.log")) << "it still holds the last choice";
    EXPECT_EQ(Ui().saveDialogs[1].initialFilter, 1);
    EXPECT_FALSE(Exists(capture));
    EXPECT_FALSE(Exists(Target("trace.log")));
}

TEST_F(CaptureDecision, SaveCommandGoesStraightToTheDialog)
{
    Capture();
    Ui().saveChoices.push_back(SaveFileChoice{Target("saved.log"), 2});
    Close(true);
    EXPECT_TRUE(Ui().questions.empty());
    EXPECT_TRUE(IsBinaryLog(Target("saved.log")));
    EXPECT_FALSE(Exists(capture));
}

TEST_F(CaptureDecision, AMoveOntoAnExistingFileLosesNothing)
{
    Capture();
    WriteFileBytes(Target("taken.log"), {'k', 'e', 'e', 'p'});
    Ui().saveChoices.push_back(SaveFileChoice{Target("taken.log"), 2});
    Close(true);
    ASSERT_EQ(Ui().MessageTexts().size(), 1u);
    EXPECT_EQ(Ui().MessageTexts()[0], std::string(kMoveFailedStart) + Target("taken.log") +
                                          std::string(kMoveFailedMiddle) + capture);
    EXPECT_EQ(ReadFileText(Target("taken.log")), "keep");
    EXPECT_TRUE(IsBinaryLog(capture)) << "the capture stays under its own name";
}

TEST_F(CaptureDecision, AFailedTextSaveKeepsTheCapture)
{
    Capture();
    Ui().saveChoices.push_back(SaveFileChoice{Target("missing/trace.txt"), 1});
    Close(true);
    EXPECT_FALSE(fixture.PlatformMessages().Messages().empty()) << "the export told the user";
    EXPECT_TRUE(IsBinaryLog(capture));
}

}  // namespace
}  // namespace tovik::test
