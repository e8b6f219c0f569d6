// Open Log File from the main menu and Open Trace File from the adapter menu show one dialog; the
// save dialog appends the default extension; the recent-file list keeps the four last files.

#include "tests/app/AppTestSupport.h"

#include "app/FileDialogs.h"
#include "app/RecentFileList.h"
#include "docview/CommandIds.h"
#include "tests/views/ViewsTestSupport.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QSettings>

namespace tovik::test {
namespace {

using namespace docview;

// Checks the file dialogs from inside, through handlers that run while they are open, and the
// recent-file list through the stored settings. CancelOpenDialog copies a dialog's state into a
// Seen and rejects it, so the dialogs of two menus can be compared without opening a file. The
// save test calls app::AskSaveFile directly, and the recent-file test needs no program at all,
// only QSettings.
class FileCommandsTest : public AppFixture {
protected:
    struct Seen {
        QStringList filters;
        QString selectedFilter;
        QString fileName;
        // Starts as true, so that a handler that never ran fails the EXPECT_FALSE on it.
        bool native = true;
    };

    // The command's dialog as it comes up; cancelled.
    Seen CancelOpenDialog(CommandId id)
    {
        Seen seen;
        // The assignment replaces the whole queue, so no handler left over from before answers
        // this dialog. seen is captured by reference and has to be filled before the return below.
        answerer.dialogs = {[&seen](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            seen.filters = files.nameFilters();
            seen.selectedFilter = files.selectedNameFilter();
            // The field is looked up by the object name Qt gives it in its own dialog; without it
            // fileName stays empty.
            if (auto* edit = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                seen.fileName = edit->text();
            seen.native = !files.testOption(QFileDialog::DontUseNativeDialog);
            files.reject();
        }};
        ChooseMenuItem("&File", id);
        return seen;
    }
};

TEST_F(FileCommandsTest, OpenLogFileAndOpenTraceFileShowTheSameDialog)
{
    const Seen fromMain = CancelOpenDialog(kCmdOpenLogFile);
    EXPECT_EQ(fromMain.filters, (QStringList{"ASCII Text files (*.txt)", "Binary files (*.log)",
                                             "pcap captures (*.pcap *.pcapng)"}));
    EXPECT_EQ(fromMain.selectedFilter, "ASCII Text files (*.txt)");
    EXPECT_EQ(fromMain.fileName, "trace.txt");
    EXPECT_FALSE(fromMain.native);
    EXPECT_EQ(answerer.dialogsSeen, 1);
    // Cancelled: nothing opens.
    EXPECT_TRUE(Main().MdiArea()->subWindowList().isEmpty());

    ASSERT_NE(OpenAdapterFromMenu(), nullptr);
    const Seen fromAdapter = CancelOpenDialog(kCmdOpenTraceFile);
    EXPECT_EQ(fromAdapter.filters, fromMain.filters);
    EXPECT_EQ(fromAdapter.selectedFilter, fromMain.selectedFilter);
    EXPECT_EQ(fromAdapter.fileName, fromMain.fileName);
    EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 1);
}

TEST_F(FileCommandsTest, SaveDialogAddsTheDefaultExtensionAndGivesTheFilterFromOne)
{
    connection::SaveFileDialog setup;
    setup.defaultExtension = "txt";
    setup.initialName = (captureDir.Path() / "trc0000.log").string();
    // Pairs of label and pattern separated by bars, with a double bar at the end. Filters count
    // from one: 1 is the text filter, 2 the binary one that the handler selects.
    setup.filter = "ASCII Text files (*.txt)|*.txt|Binary files (*.log)|*.log||";
    setup.initialFilter = 1;

    QString initialFilter;
    QString initialDirectory;
    answerer.dialogs = {[&](QDialog& dialog) {
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        initialFilter = files.selectedNameFilter();
        initialDirectory = files.directory().absolutePath();
        files.selectNameFilter("Binary files (*.log)");
        files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("mytrace");
        files.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
    }};
    const std::optional<connection::SaveFileChoice> choice = app::AskSaveFile(&Main(), setup);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(initialFilter, "ASCII Text files (*.txt)");
    EXPECT_EQ(initialDirectory.toStdString(), captureDir.Path().string());
    // The default extension, whatever the filter; the caller sorts out what they mean together.
    EXPECT_EQ(choice->path, (captureDir.Path() / "mytrace.txt").string());
    EXPECT_EQ(choice->filter, 2);

    answerer.dialogs = {[](QDialog& dialog) { dialog.reject(); }};
    EXPECT_FALSE(app::AskSaveFile(&Main(), setup).has_value());
}

TEST(RecentFileList, KeepsTheFourLastNewestFirstAcrossRuns)
{
    QSettings().clear();
    {
        app::RecentFileList list;
        // After four files the list is d, c, b, a. Adding e pushes a out and gives e, d, c, b;
        // adding c again moves it to the front instead of listing it twice: c, e, d, b.
        for (const char* path : {"/a.log", "/b.log", "/c.log", "/d.log", "/e.log", "/c.log"})
            list.Add(QString::fromLatin1(path));
        EXPECT_EQ(list.Files(), (QStringList{"/c.log", "/e.log", "/d.log", "/b.log"}));
    }
    // The first list is destroyed by now, so a new one can have these files only from the
    // settings.
    EXPECT_EQ(app::RecentFileList().Files(), (QStringList{"/c.log", "/e.log", "/d.log", "/b.log"}));
    QSettings().clear();
}

}  // namespace
}  // namespace tovik::test
