// The menu bar of each window kind, the states of its items, the tool bar and the status bar.

#include "tests/app/AppTestSupport.h"

#include "app/AppStrings.h"
#include "app/ElidedLabel.h"
#include "connection/CTovikMonDoc.h"
#include "docview/CommandIds.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/MdiChildFrame.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace tovik::test {
namespace {

using namespace docview;

// One row of the menu bar: Items() fills it from the live actions and the tests write it out as
// the expected value. The text is the raw action text, so it keeps the & of the mnemonic and,
// after a tab, the shortcut.
struct ItemState {
    CommandId id;
    QString text;
    bool enabled;
    bool checked;
};

// Keeps the order of the menus, so comparing the result with a list checks their sequence as well
// as their names.
QStringList Titles(const QList<QMenu*>& menus)
{
    QStringList titles;
    for (QMenu* menu : menus)
        titles.push_back(menu->title());
    return titles;
}

class MenuTest : public AppFixture {
protected:
    // Every item of the menu bar in force, after each menu has been opened once.
    std::vector<ItemState> Items()
    {
        std::vector<ItemState> items;
        for (QMenu* menu : Main().MenuBarPopups()) {
            // popup() returns at once, where exec() would block until the menu closed. It also
            // emits aboutToShow, so work tied to the opening is done before the states are read.
            menu->popup(Main().mapToGlobal(QPoint(0, 0)));
            ProcessEvents();
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                // The table runs from command id to action, so the id is found by searching for
                // the action's pointer. An action bound to no command is left out of the result.
                for (const auto& [id, bound] : Main().Commands().Actions())
                    if (bound == action)
                        items.push_back({id, action->text(), action->isEnabled(), action->isChecked()});
            }
            menu->hide();
        }
        return items;
    }

    // Rows are compared by position, so the expected list must follow the menus from left to right
    // and each menu from top to bottom, without separators.
    void ExpectItems(const std::vector<ItemState>& expected)
    {
        const std::vector<ItemState> items = Items();
        // Stops here on a different count, since the loop would index expected past its end. The
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].id, expected[i].id) << i;
            EXPECT_EQ(items[i].text, expected[i].text) << i;
            EXPECT_EQ(items[i].enabled, expected[i].enabled) << expected[i].text.toStdString();
            EXPECT_EQ(items[i].checked, expected[i].checked) << expected[i].text.toStdString();
        }
    }
};

TEST_F(MenuTest, EmptyMainFrameShowsMenu128WithItsStates)
{
    EXPECT_EQ(Titles(Main().MenuBarPopups()), (QStringList{"&File", "&View", "&Help"}));
    ExpectItems({
        {kCmdFileOpen, "&Open Adapter...\tCtrl+O", true, false},
        {kCmdOpenLogFile, "Open Log File...", true, false},
        {kCmdViewToolbar, "&Toolbar", true, true},
        {kCmdViewStatusBar, "&Status Bar", true, true},
        {kCmdAppAbout, "&About TovikMon...", true, false},
    });
    // Nobody takes them here: the tool bar shows them disabled.
    for (CommandId id : {kCmdFileSave, kCmdEditCut, kCmdEditCopy, kCmdEditPaste, kCmdFilePrint})
        EXPECT_FALSE(Action(id)->isEnabled()) << id;
    EXPECT_TRUE(Action(kCmdFileOpen)->isEnabled());
}

TEST_F(MenuTest, AdapterWindowShowsMenu129AndTraceChecksFollowTheDocument)
{
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Main().CurrentMenuId(), 129u);
    EXPECT_EQ(Titles(Main().MenuBarPopups()), (QStringList{"&File", "&View", "&Trace", "&Window", "&Help"}));
    // The three trace items are expected unchecked because no trace has been started yet; only the
    // two bars, which are showing, carry a check.
    ExpectItems({
        // The Open Adapter item sends what Ctrl+O sends, so both are enabled.
        {kCmdFileOpen, "&Open Adapter...\tCtrl+O", true, false},
        {kCmdOpenTraceFile, "Open &Trace File\tCtrl+T", true, false},
        {kCmdFileSave, "&Save Trace File", true, false},
        {kCmdExportPcap, "Export to pcap...", true, false},
        {kCmdSaveDiagnostics, "Save &Diagnostics...", true, false},
        {kCmdViewToolbar, "&Toolbar", true, true},
        {kCmdViewStatusBar, "&Status Bar", true, true},
        {kCmdCardStatus, "Card S&tatus", true, false},
        {kCmdCardStatistics, "Card Stat&istics", true, false},
        {kCmdInformation, "I&nformation...", true, false},
        {kCmdViewCalls, "&Calls", true, false},
        {kCmdViewProblems, "&Problems", true, false},
        {kCmdDChannelTrace, "D Channel Trace", true, false},
        {kCmdAsciiTrace, "ASCII Trace", true, false},
        {kCmdLayer1Trace, "Layer 1 Trace", true, false},
        {kCmdWindowNew, "&New Window", true, false},
        {kCmdWindowCascade, "&Cascade", true, false},
        {kCmdWindowTile, "&Tile", true, false},
        {kCmdWindowArrange, "&Arrange Icons", true, false},
        {kCmdAppAbout, "&About TovikMon...", true, false},
    });

    // The trace question answered No: the trace starts and the item is checked, although Qt
    // would have flipped it anyway; ASCII Trace stays unchecked whatever Qt did to it.
    answerer.buttons = {QMessageBox::No};
    // The answer has to be queued before this call, because the question comes up while the item
    // is being chosen.
    ChooseMenuItem("&Trace", kCmdDChannelTrace);
    EXPECT_TRUE(document->IsDChannelTrace());
    EXPECT_TRUE(Action(kCmdDChannelTrace)->isChecked());
    // setChecked() changes the mark without triggering the command, so the mark now disagrees with
    // the document until RefreshStates() sets it again.
    Action(kCmdAsciiTrace)->setChecked(true);
    Main().RefreshStates();
    EXPECT_FALSE(Action(kCmdAsciiTrace)->isChecked());

    // The last window closed: menu 128 again.
    Main().CurrentFrame()->close();
    // The menu is polled for rather than checked straight after close(), as the closing need not
    // be complete when that call returns.
    ASSERT_TRUE(WaitFor([&] { return Main().CurrentMenuId() == 128u; }, 10000));
    EXPECT_EQ(Titles(Main().MenuBarPopups()), (QStringList{"&File", "&View", "&Help"}));
}

TEST_F(MenuTest, ToolBarAndStatusBarToggleFromTheViewMenuOfEachKind)
{
    // Each bar is hidden and then shown again, so the lambda ends in the state it started from and
    // can run a second time under the other menu.
    auto toggleBoth = [this] {
        // The pair type is spelled out because the two bars are different widget classes, and the
        // braced list needs one common element type.
        for (auto [id, bar] : {std::pair<CommandId, QWidget*>{kCmdViewToolbar, Main().ToolBar()},
                               std::pair<CommandId, QWidget*>{kCmdViewStatusBar, Main().StatusBar()}}) {
            ChooseMenuItem("&View", id);
            // isHidden() tells whether the bar itself was hidden, whereas isVisible() would also
            // depend on the window around it.
            EXPECT_TRUE(bar->isHidden()) << id;
            EXPECT_FALSE(Action(id)->isChecked()) << id;
            ChooseMenuItem("&View", id);
            EXPECT_FALSE(bar->isHidden()) << id;
            EXPECT_TRUE(Action(id)->isChecked()) << id;
        }
    };
    toggleBoth();
    ASSERT_NE(OpenAdapterFromMenu(), nullptr);
    toggleBoth();
}

TEST_F(MenuTest, StatusBarPanes)
{
    // The message pane and the three indicators; between them the trace text's pane.
    const QList<QLabel*> panes = Main().StatusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Guards the indexing of panes 1 to 3 below.
    ASSERT_EQ(panes.size(), 4);
    EXPECT_EQ(Main().TraceStatusPane()->parentWidget(), Main().StatusBar());
    EXPECT_EQ(Main().MessageText(), "Ready");
    EXPECT_EQ(Main().TraceStatusText(), "");
    // No lock state can be read: the indicators stay blank.
    for (int pane = 1; pane < 4; ++pane)
        EXPECT_EQ(panes[pane]->text(), "") << pane;

    // Hovering over View > Card Status shows its prompt in pane 0; closing the menu brings
    // "Ready" back.
    ASSERT_NE(OpenAdapterFromMenu(), nullptr);
    QMenu* view = MenuBarMenu("&View");
    QMenuBar* bar = Main().menuBar();
    // A real click on the title opens the menu through the menu bar. actionGeometry() is in the
    // bar's own coordinates, which mouseClick() expects.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view->menuAction()).center());
    ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }, 5000));
    // Sent only once the menu is visible, so that the move lands on a laid out item and counts as
    // hovering.
    QTest::mouseMove(view, view->actionGeometry(Action(kCmdCardStatus)).center());
    ASSERT_TRUE(WaitFor([&] { return Main().MessageText() == "The card is not responding."; }, 5000))
        << Main().MessageText().toStdString();
    view->hide();
    ProcessEvents();
    EXPECT_EQ(Main().MessageText(), "Ready");
}

TEST_F(MenuTest, ToolBarHoldsTheButtonsInOrderWithTheirTips)
{
    const QList<QAction*> actions = Main().ToolBar()->actions();
    // A 0 marks a separator; the other entries are the buttons' command ids.
    const std::vector<CommandId> expected = {kCmdFileOpen, kCmdFileSave, 0, kCmdEditCut, kCmdEditCopy,
                                             kCmdEditPaste, 0, kCmdFilePrint, kCmdAppAbout};
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == 0) {
            EXPECT_TRUE(actions[static_cast<qsizetype>(i)]->isSeparator()) << i;
            continue;
        }
        // Compared by pointer: the button must be the command's own action, so that a state set on
        // it shows on the tool bar too.
        EXPECT_EQ(actions[static_cast<qsizetype>(i)], Action(expected[i])) << i;
        EXPECT_FALSE(Action(expected[i])->icon().isNull()) << i;
    }
    EXPECT_EQ(Action(kCmdFileOpen)->toolTip(), "Open");
    EXPECT_EQ(Action(kCmdFileOpen)->statusTip(), "Open an existing document");
    EXPECT_EQ(Action(kCmdFileSave)->toolTip(), "Save");
}

}  // namespace
}  // namespace tovik::test

namespace tovik::test {
namespace {

TEST_F(MenuTest, NewWindowShowsTheDocumentAgainAndArrangeIconsLinesUpMinimisedWindows)
{
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    ChooseMenuItem("&Window", docview::kCmdWindowNew);
    ChooseMenuItem("&Window", docview::kCmdWindowNew);
    // The default order is that of creation, so windows[1] is the first of the two added windows,
    // whose title ends in ":2".
    const QList<QMdiSubWindow*> windows = Main().MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 3);
    for (QMdiSubWindow* window : windows)
        EXPECT_EQ(dynamic_cast<views::MdiChildFrame*>(window)->GetDocument(), document);
    EXPECT_TRUE(windows[1]->windowTitle().endsWith(":2")) << windows[1]->windowTitle().toStdString();

    // Minimised (restored first: the area keeps a maximised window maximised), then scattered.
    for (QMdiSubWindow* window : windows)
        window->showNormal();
    ProcessEvents();
    for (QMdiSubWindow* window : windows)
        window->showMinimized();
    ProcessEvents();
    windows[0]->move(300, 40);
    windows[2]->move(10, 200);
    ChooseMenuItem("&Window", docview::kCmdWindowArrange);
    // The lower edge of the area, in the coordinates the windows are placed in.
    const int bottom = Main().MdiArea()->viewport()->height();
    int right = 0;
    for (QMdiSubWindow* window : windows) {
        EXPECT_TRUE(window->isMinimized());
        // QRect::bottom() is top + height - 1, hence the + 1: a window 30 high at y 570 has bottom
        // 599 and touches an edge at 600.
        EXPECT_EQ(window->geometry().bottom() + 1, bottom);
        EXPECT_EQ(window->x(), right);
        // The next window must start where this one ends: with widths of 200 the expected x values
        // are 0, 200 and 400, without gaps or overlap.
        right = window->geometry().right() + 1;
    }
}

}  // namespace
}  // namespace tovik::test
