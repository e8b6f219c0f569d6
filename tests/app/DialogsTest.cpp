// The adapter selection and About dialogs, their buttons pressed: the adapters in table order with
// their suffix, OK without a selection, Cancel giving up the opening.

#include "tests/app/AppTestSupport.h"

#include "app/CAboutDlg.h"
#include "app/CSelectAdapterDlg.h"
#include "connection/CTovikMonDoc.h"
#include "docview/CommandIds.h"
#include "tests/views/ViewsTestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace tovik::test {
namespace {

using namespace docview;

// Works two modal dialogs by mouse clicks on their real buttons. Each test queues a handler in
// answerer.dialogs first and only then chooses the menu command, because the handler has to be
// waiting when the dialog comes up. Where a test needs what the dialog showed, the handler copies
// it into locals captured by reference, to be compared once the dialog has closed. Button looks up
// the dialog's button box and gives null if there is none.
QPushButton* Button(QDialog& dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box ? box->button(which) : nullptr;
}

class SelectAdapterTest : public AppFixture {
protected:
    // Three adapters; the middle name is the longest a slot holds, and the names are not in order.
    SelectAdapterTest() : AppFixture(ConfigWithAdapters({"Zeta0", "Adapter890123456789", "Beta2"})) {}
};

TEST_F(SelectAdapterTest, ListsTheAdaptersInTableOrderAndOpensTheSecond)
{
    QStringList shown;
    bool stayedOpen = false;
    answerer.dialogs.push_back([&](QDialog& dialog) {
        auto* select = qobject_cast<app::CSelectAdapterDlg*>(&dialog);
        // ASSERT_NE returns from the lambda only. The test body goes on, and its check on shown,
        // still empty, then fails as well.
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Select an Adapter");
        for (int row = 0; row < select->List()->count(); ++row)
            shown.push_back(select->List()->item(row)->text());
        // OK with nothing selected: still there.
        select->List()->clearSelection();
        // clearSelection leaves the current row in place, so that is dropped too and OK finds
        // neither a selection nor a current item.
        select->List()->setCurrentRow(-1);
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        // Taken between the two clicks, as the second OK closes the dialog.
        stayedOpen = dialog.isVisible();
        select->List()->setCurrentRow(1);
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    EXPECT_EQ(shown, (QStringList{"Zeta0 - Inactive", "Adapter890123456789 - Inactive", "Beta2 - Inactive"}));
    EXPECT_TRUE(stayedOpen);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetAdapterIndex(), 1);
    // The name has 19 characters; without its first seven, "Adapter", the expected 12 digits
    // remain.
    EXPECT_EQ(document->GetAdapterNumber(), "890123456789");
}

TEST_F(SelectAdapterTest, CancelOpensNothing)
{
    answerer.dialogs.push_back(
        [](QDialog& dialog) { QTest::mouseClick(Button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton); });
    EXPECT_EQ(OpenAdapterFromMenu(), nullptr);
    // Shows that the null came from a cancelled dialog and not from one that never appeared.
    EXPECT_EQ(answerer.dialogsSeen, 1);
    EXPECT_EQ(Main().CurrentFrame(), nullptr);
}

class AboutTest : public AppFixture {};

TEST_F(AboutTest, ShowsTheVersionAPictureAndANoticeAndClosesWithOk)
{
    QString version;
    QString notice;
    bool picture = false;
    answerer.dialogs.push_back([&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<app::CAboutDlg*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), "About TovikMon");
        version = dialog.findChild<QLabel*>(QStringLiteral("version"))->text();
        notice = dialog.findChild<QLabel*>(QStringLiteral("notice"))->text();
        picture = !dialog.findChild<QLabel*>(QStringLiteral("bitmap141"))->pixmap().isNull();
        SaveScreenshot(dialog, "about.png");
        QTest::mouseClick(Button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ChooseMenuItem(QStringLiteral("&Help"), kCmdAppAbout);
    EXPECT_EQ(answerer.dialogsSeen, 1);
    EXPECT_EQ(version, "TovikMon Version 1.28");
    EXPECT_FALSE(notice.isEmpty());
    EXPECT_FALSE(notice.contains(QLatin1Char('\n')));
    EXPECT_TRUE(picture);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace tovik::test
