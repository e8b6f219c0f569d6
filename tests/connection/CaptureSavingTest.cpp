// The capture file's fate when the adapter document closes: the question, the save dialog, what
// its filter and extension decide, the questions about a mismatch, and what happens when a save
// fails or is cancelled: a trace is lost only when the user says so.

#include "tests/connection/ConnectionTestSupport.h"

#include "connection/ConnectionTexts.h"
#include "connection/TraceSaving.h"
#include "tracefile/TraceFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tovik::test {
namespace {

using namespace tovik::connection;

// The size check asks for something beyond the file header, so a log without records does not
// pass. The last check rules out a text listing.
bool IsBinaryLog(const std::string& path)
{
    const std::string text = ReadFileText(path);
    return text.size() > tracefile::kFileHeaderSize && text.rfind("Fenn Intl Binary Trace File", 0) == 0 &&
           text.find("Seq #") == std::string::npos;
}

// Looks for the same mark that IsBinaryLog excludes, so one file can never satisfy both.
bool IsTextListing(const std::string& path)
{
    return ReadFileText(path).find("Seq #") != std::string::npos;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Builds the expected question from the program's own text constants, so a change of wording does
// not break the tests. The extension goes in without its dot, as in QuestionT("log").
std::string QuestionT(const std::string& extension)
{
    return std::string(kTextFilterLogExtensionStart) + extension + std::string(kTextFilterLogExtensionEnd);
}

std::string QuestionB(const std::string& extension)
{
    return std::string(kBinaryFilterTextExtensionStart) + extension + std::string(kBinaryFilterTextExtensionEnd);
}

std::string KeptText(const std::string& capture)
{
    return std::string(kCaptureKeptStart) + capture;
}

// An adapter document that captured a few records and is about to close.
class CaptureSaving : public ::testing::Test {
protected:
    // The view is attached before the document opens, so it is in place when the first records
    // arrive.
    CaptureSaving() : fixture(FastConfig(driver::ScenarioKind::Calls)) { view.Show(fixture.Doc()); }

    // Returns void because the ASSERT macros need that. Starting the trace asks a question of its
    // own, which is why tests set their answers after this call and why the recorded questions are
    // cleared at the end: what remains was asked while saving or closing.
    void Capture()
    {
        ASSERT_TRUE(fixture.OpenDoc());
        fixture.Doc().OnDChannelTrace();  // the restart question is answered No
        ASSERT_TRUE(PumpUntil(view, 5));
        capture = fixture.Doc().GetCaptureFilePath();
        // A snapshot taken while the trace may still be running. The file can grow afterwards, so
        // later checks compare it as a beginning or a minimum size, not for equality.
        bytes = ReadFileBytes(capture);
        Ui().questions.clear();
    }
    // By closing its window, or with Save Trace File.
    void Close(bool viaSave = false)
    {
        // Save Trace File skips the "not saved" question, so tests that close this way have no
        // answer to supply for it.
        if (viaSave)
            fixture.Doc().OnFileSave();
        fixture.CloseDoc();
    }
    ScriptedUi& Ui() { return fixture.Ui(); }
    std::string Target(const std::string& name) const { return fixture.Dir().File(name).string(); }
    // Choices are used up in the order they were added, one for each dialog; a dialog that finds
    // none left counts as cancelled. Filter 1 is text and 2 is binary, counted from 1 in the order
    // of the dialog's filter string.
    void Choose(const std::string& name, int filter) { Ui().saveChoices.push_back(SaveFileChoice{Target(name), filter}); }
    // The capture file is still there, as it was.
    bool CaptureKept() const { return Exists(capture) && ReadFileBytes(capture).size() >= bytes.size(); }

    // Destroyed after the document, whose reader posts to it.
    QueueView view;
    AdapterFixture fixture;
    std::string capture;
    std::vector<std::uint8_t> bytes;
};

// Capture() is left out on purpose: the file exists as soon as the document is open, but without
// records there is nothing to ask about and it is simply removed.
TEST_F(CaptureSaving, AnEmptyCaptureClosesWithoutAQuestion)
{
    ASSERT_TRUE(fixture.OpenDoc());
    capture = fixture.Doc().GetCaptureFilePath();
    ASSERT_TRUE(Exists(capture));
    Close();
    EXPECT_TRUE(Ui().questions.empty());
    EXPECT_TRUE(Ui().saveDialogs.empty());
    EXPECT_TRUE(Ui().messages.empty());
    EXPECT_FALSE(Exists(capture));
}

// No answer is scripted, and the question then counts as answered No.
TEST_F(CaptureSaving, NoToTheQuestionDeletes)
{
    Capture();
    Close();
    EXPECT_EQ(Ui().QuestionTexts(), std::vector<std::string>{std::string(kNotSavedQuestion)});
    EXPECT_TRUE(Ui().saveDialogs.empty());
    EXPECT_FALSE(Exists(capture));
}

TEST_F(CaptureSaving, CancelledDialogDeletes)
{
    Capture();
    // Yes to saving, but no choice is scripted, so the dialog is cancelled. Nothing has failed
    // before, so the capture goes without a message; CancelAfterAFailedMoveKeepsTheCapture shows
    // the other outcome.
    Ui().answers = {true};
    Close();
    ASSERT_EQ(Ui().saveDialogs.size(), 1u);
    const SaveFileDialog& dialog = Ui().saveDialogs[0];
    EXPECT_EQ(dialog.defaultExtension, "txt");
    EXPECT_EQ(dialog.initialName, capture);
    EXPECT_EQ(dialog.filter, "ASCII Text files (*.txt)|*.txt|Binary files (*.log)|*.log||");
    EXPECT_EQ(dialog.initialFilter, 1) << "text files first";
    // The dialog leaves existing files to the document, which refuses a binary save onto one with
    // a message of its own.
    EXPECT_FALSE(dialog.promptOverwrite);
    EXPECT_TRUE(dialog.pathMustExist);
    EXPECT_TRUE(Ui().messages.empty());
    EXPECT_FALSE(Exists(capture));
}

TEST_F(CaptureSaving, SaveTraceFileGoesStraightToTheDialog)
{
    Capture();
    Choose("saved.log", 2);
    Close(true);
    EXPECT_TRUE(Ui().questions.empty());
    EXPECT_TRUE(IsBinaryLog(Target("saved.log")));
    const std::vector<std::uint8_t> saved = ReadFileBytes(Target("saved.log"));
    // The saved log may be longer than the snapshot, but it has to begin with the same bytes.
    ASSERT_GE(saved.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), saved.begin())) << "the capture file itself";
    EXPECT_FALSE(Exists(capture));
}

// Every row of the filter and extension table, with the questions answered Yes.
TEST(CaptureSavingTable, FilterAndExtension)
{
    struct Case {
        const char* name;
        int filter;
        std::vector<std::string> questions;  // after the first
        bool text;
    };
    // Extensions are compared with their case: with filter 1, "txt" gives text at once and "log"
    // gives text after a question, while "TXT", an unknown extension or none gives a binary log
    // without asking. Filter 2 gives a binary log in every row and asks only about "txt".
    const Case cases[] = {
        {"trace.txt", 1, {}, true},
        {"trace.log", 1, {QuestionT("log")}, true},
        {"trace.TXT", 1, {}, false},
        {"trace.dat", 1, {}, false},
        {"trace", 1, {}, false},
        {"trace.log", 2, {}, false},
        {"trace.txt", 2, {QuestionB("txt")}, false},
        {"trace.LOG", 2, {}, false},
        {"trace", 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " with filter " << c.filter);
        // Each row gets its own view and document. The view is declared first so that it is
        // destroyed last, as in the fixture above.
        QueueView caseView;
        AdapterFixture f(FastConfig(driver::ScenarioKind::Calls));
        caseView.Show(f.Doc());
        ASSERT_TRUE(f.OpenDoc());
        f.Doc().OnDChannelTrace();
        ASSERT_TRUE(PumpUntil(caseView, 5));
        // Path and contents have to be read before closing, which moves or converts the file.
        const std::string path = f.Doc().GetCaptureFilePath();
        const std::vector<std::uint8_t> captured = ReadFileBytes(path);
        f.Ui().questions.clear();
        const std::string target = f.Dir().File(c.name).string();
        // The first Yes is for saving at all, the second for the extension question; rows without
        // that question leave it unused.
        f.Ui().answers = {true, true};
        f.Ui().saveChoices.push_back(SaveFileChoice{target, c.filter});
        f.CloseDoc();
        std::vector<std::string> questions{std::string(kNotSavedQuestion)};
        questions.insert(questions.end(), c.questions.begin(), c.questions.end());
        EXPECT_EQ(f.Ui().QuestionTexts(), questions);
        EXPECT_EQ(f.Ui().saveDialogs.size(), 1u);
        EXPECT_TRUE(f.Ui().messages.empty());
        EXPECT_FALSE(Exists(path)) << "the capture is moved or converted";
        if (c.text) {
            EXPECT_TRUE(IsTextListing(target));
            // A text save writes two files. The extended listing takes the chosen name with its
            // extension replaced, so both trace.txt and trace.log lead to trace.ext.
            EXPECT_TRUE(Exists(f.Dir().File(std::filesystem::path(c.name).stem().string() + ".ext").string()));
            EXPECT_EQ(f.Ui().longWork.labels, std::vector<std::string>{std::string(kSavingTextLabel) + target});
        } else {
            EXPECT_TRUE(IsBinaryLog(target));
            const std::vector<std::uint8_t> saved = ReadFileBytes(target);
            ASSERT_GE(saved.size(), captured.size());
            EXPECT_TRUE(std::equal(captured.begin(), captured.end(), saved.begin())) << "the capture file itself";
        }
    }
}

// Calls the decision function directly, with paths that need not exist. Where there is a question,
// the kind is the one that applies after a Yes.
TEST(CaptureSavingTable, TheDecisionAlone)
{
    struct Case {
        const char* path;
        int filter;
        TraceSaveKind kind;
        std::string question;
    };
    // Only the last extension of the file name counts: "/d/trace.tar.txt" is text, while
    // "/d.txt/trace" has no extension, since the dot belongs to the folder, and becomes binary.
    const Case cases[] = {
        {"/d/trace.txt", 1, TraceSaveKind::Text, ""},
        {"/d/trace.log", 1, TraceSaveKind::Text, QuestionT("log")},
        {"/d/trace.Log", 1, TraceSaveKind::Binary, ""},
        {"/d/trace.tar.txt", 1, TraceSaveKind::Text, ""},
        {"/d.txt/trace", 1, TraceSaveKind::Binary, ""},
        {"/d/trace.log", 2, TraceSaveKind::Binary, ""},
        {"/d/trace.txt", 2, TraceSaveKind::Binary, QuestionB("txt")},
        {"/d/trace.ext", 2, TraceSaveKind::Binary, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " with filter " << c.filter);
        const TraceSaveDecision decision = DecideTraceSave(SaveFileChoice{c.path, c.filter});
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.question, c.question);
    }
}

TEST(CaptureSavingTable, ANameTypedWithoutTheDialogGetsTheDefaultExtensionOnlyWhereItHasNone)
{
    const std::filesystem::path here = std::filesystem::current_path();
    struct Case {
        const char* typed;
        std::string path;
    };
    // The folder's dot does not count as an extension here either: "/tmp/my.logs/trace" still gets
    // ".txt". A relative name is resolved against the current directory, and the filter is passed
    // through even where it does not match the extension.
    const Case cases[] = {
        {"/tmp/trace", "/tmp/trace.txt"},
        {"/tmp/trace.log", "/tmp/trace.log"},
        {"/tmp/trace.TXT", "/tmp/trace.TXT"},
        {"/tmp/my.logs/trace", "/tmp/my.logs/trace.txt"},
        {"trace", (here / "trace.txt").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const SaveFileChoice choice = ChoiceForTypedName(c.typed, 2, "txt");
        EXPECT_EQ(choice.path, c.path);
        EXPECT_EQ(choice.filter, 2);
    }
}

// No to question T or B shows the dialog again with the last choice; Cancel there deletes.
TEST(CaptureSavingTable, NoToTheExtensionQuestionShowsTheDialogAgain)
{
    struct Case {
        const char* name;
        int filter;
        std::string question;
    };
    const Case cases[] = {
        {"trace.log", 1, QuestionT("log")},
        {"trace.txt", 2, QuestionB("txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        QueueView caseView;
        AdapterFixture f(FastConfig(driver::ScenarioKind::Calls));
        caseView.Show(f.Doc());
        ASSERT_TRUE(f.OpenDoc());
        f.Doc().OnDChannelTrace();
        ASSERT_TRUE(PumpUntil(caseView, 5));
        const std::string path = f.Doc().GetCaptureFilePath();
        f.Ui().questions.clear();
        const std::string target = f.Dir().File(c.name).string();
        // Yes to saving, No to the extension question. With a single choice scripted, the second
        // dialog is cancelled, and as no save was attempted the capture is deleted.
        f.Ui().answers = {true, false};
        f.Ui().saveChoices.push_back(SaveFileChoice{target, c.filter});
        f.CloseDoc();
        EXPECT_EQ(f.Ui().QuestionTexts(), (std::vector<std::string>{std::string(kNotSavedQuestion), c.question}));
        ASSERT_EQ(f.Ui().saveDialogs.size(), 2u);
        EXPECT_EQ(f.Ui().saveDialogs[1].initialName, target) << "it still holds the last choice";
        EXPECT_EQ(f.Ui().saveDialogs[1].initialFilter, c.filter);
        EXPECT_TRUE(f.Ui().messages.empty());
        EXPECT_FALSE(Exists(path));
        EXPECT_FALSE(Exists(target));
    }
}

TEST_F(CaptureSaving, NoThenAnotherNameSaves)
{
    Capture();
    // Two answers are enough, because the second choice, "trace.txt" with filter 1, raises no
    // question.
    Ui().answers = {true, false};
    Choose("trace.log", 1);
    Choose("trace.txt", 1);
    Close();
    EXPECT_EQ(Ui().saveDialogs.size(), 2u);
    EXPECT_TRUE(IsTextListing(Target("trace.txt")));
    EXPECT_TRUE(Exists(Target("trace.ext")));
    // Refusing the extension question must leave nothing behind under the refused name.
    EXPECT_FALSE(Exists(Target("trace.log")));
    EXPECT_FALSE(Exists(capture));
}

TEST_F(CaptureSaving, ABinarySaveOntoAnExistingFileAsksForAnotherName)
{
    Capture();
    // The short known content shows afterwards that the existing file was neither replaced nor
    // appended to.
    WriteFileBytes(Target("taken.log"), {'k', 'e', 'e', 'p'});
    Choose("taken.log", 2);
    Choose("free.log", 2);
    Close(true);
    ASSERT_EQ(Ui().MessageTexts().size(), 1u);
    EXPECT_EQ(Ui().MessageTexts()[0], std::string(kTargetExistsStart) + Target("taken.log") +
                                          std::string(kTargetExistsEnd));
    ASSERT_EQ(Ui().saveDialogs.size(), 2u);
    // The dialog comes back with the refused name and filter filled in, so the user only has to
    // change them.
    EXPECT_EQ(Ui().saveDialogs[1].initialName, Target("taken.log"));
    EXPECT_EQ(Ui().saveDialogs[1].initialFilter, 2);
    EXPECT_EQ(ReadFileText(Target("taken.log")), "keep");
    EXPECT_TRUE(IsBinaryLog(Target("free.log")));
    EXPECT_FALSE(Exists(capture));
}

// A move that fails, then Cancel: the capture stays under its own name and the user learns where.
TEST_F(CaptureSaving, CancelAfterAFailedMoveKeepsTheCapture)
{
    Capture();
    WriteFileBytes(Target("taken.log"), {'k', 'e', 'e', 'p'});
    Choose("taken.log", 2);
    // The folder "missing" is never created, so this second move fails for a different reason than
    // the first and gets a different message.
    Choose("missing/trace.log", 2);
    Close(true);
    EXPECT_EQ(Ui().MessageTexts(),
              (std::vector<std::string>{
                  std::string(kTargetExistsStart) + Target("taken.log") + std::string(kTargetExistsEnd),
                  std::string(kMoveFailedStart) + Target("missing/trace.log") + std::string(kMoveFolderMissingText),
                  KeptText(capture)}));
    // Two failed choices and then the cancelled dialog make three.
    EXPECT_EQ(Ui().saveDialogs.size(), 3u);
    EXPECT_EQ(ReadFileText(Target("taken.log")), "keep");
    EXPECT_TRUE(CaptureKept());
}

TEST_F(CaptureSaving, AFailedTextSaveKeepsTheCapture)
{
    Capture();
    Choose("missing/trace.txt", 1);
    Close(true);
    EXPECT_EQ(Ui().MessageTexts(),
              (std::vector<std::string>{"Error opening: " + Target("missing/trace.txt"), KeptText(capture)}))
        << "the export's message, shown by the window thread, then where the trace is";
    // Unlike a failed move, a failed text save does not bring the dialog back; the document closes
    // and the capture stays.
    EXPECT_EQ(Ui().saveDialogs.size(), 1u);
    EXPECT_TRUE(CaptureKept());
}

// Cancelled in the text listing or in the extended listing after it: neither output survives.
TEST(CaptureSavingTable, ACancelledTextSaveDeletesItsOutputsAndKeepsTheCapture)
{
    struct Case {
        const char* what;
        bool inExtendedListing;
    };
    for (const Case c : {Case{"in the text listing", false}, Case{"in the extended listing", true}}) {
        SCOPED_TRACE(c.what);
        QueueView caseView;
        AdapterFixture f(FastConfig(driver::ScenarioKind::Calls));
        caseView.Show(f.Doc());
        ASSERT_TRUE(f.OpenDoc());
        f.Doc().OnDChannelTrace();
        ASSERT_TRUE(PumpUntil(caseView, 5));
        const std::string path = f.Doc().GetCaptureFilePath();
        const std::string target = f.Dir().File("trace.txt").string();
        f.Ui().saveChoices.push_back(SaveFileChoice{target, 1});
        bool extendedStarted = false;
        // Returning false cancels the work. In the first case that happens at the first report; in
        // the second it goes on until done reaches half of total, for example 500 of 1000, where
        // the extended listing begins.
        f.Ui().longWork.goOn = [&](std::uint64_t done, std::uint64_t total) {
            // The extended listing counts on from half way.
            extendedStarted = extendedStarted || done * 2 >= total;
            return c.inExtendedListing ? !extendedStarted : false;
        };
        f.Doc().OnFileSave();
        f.CloseDoc();
        ASSERT_FALSE(f.Ui().longWork.reports.empty());
        // Proves that the cancel fell in the intended listing: the first report must still lie
        // below half way.
        EXPECT_EQ(extendedStarted, c.inExtendedListing);
        EXPECT_EQ(f.Ui().MessageTexts(), std::vector<std::string>{KeptText(path)});
        EXPECT_FALSE(Exists(target));
        EXPECT_FALSE(Exists(f.Dir().File("trace.ext").string()));
        // Cancelling the conversion must not harm its source, which is still a complete binary log
        // under its own name.
        EXPECT_TRUE(IsBinaryLog(path));
    }
}

TEST_F(CaptureSaving, ATextSaveReportsItsProgressOverBothListings)
{
    Capture();
    Choose("trace.txt", 1);
    Close(true);
    // Each report is a pair of the amount done and the total.
    const auto& reports = Ui().longWork.reports;
    ASSERT_GE(reports.size(), 2u);
    // The total covers the file once for each listing, hence an even number. With a snapshot of
    // 600 bytes it is at least 1200, and more if the capture grew after the snapshot.
    const std::uint64_t size = bytes.size();
    EXPECT_EQ(reports.front().second % 2, 0u);
    EXPECT_GE(reports.front().second, 2 * size) << "two passes over the whole capture";
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first, reports[i - 1].first) << "never backwards";
    EXPECT_GE(reports.back().first, reports.back().second / 2) << "the extended listing counts on from half way";
    EXPECT_TRUE(IsTextListing(Target("trace.txt")));
}

}  // namespace
}  // namespace tovik::test
