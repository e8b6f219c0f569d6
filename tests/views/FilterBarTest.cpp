// The filter bar of the trace window over a log, typed into as a user does: the rows that
// expressions leave, bad expressions underlined where they go wrong with the reason beside them,
// Escape and clearing, the selection that still names records, and SelectRecords through the
// filter. The proxy is under QAbstractItemModelTester throughout. (Live rows through the filter
// are in the live trace's tests.)

#include "tests/views/ViewsTestSupport.h"

#include "tests/analysis/TraceScript.h"

#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"
#include "views/CTraceChildFrame.h"
#include "views/CallsWindow.h"
#include "views/TraceFilterBar.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tovik::test {
namespace {

using views::CTovikMonListView;
using views::TraceFilterBar;

// The answered call of the analysis tests, then a call of TEI 64 that the callee refuses as busy
// and a layer-1 note:
//   0 SETUP  1 RR  2 CALL PROCEEDING  3 RR  4 ALERTING  5 CONNECT  6 CONNECT ACKNOWLEDGE
//   7 INFORMATION of TEI 66  8 DISCONNECT (16)  9 RELEASE  10 RELEASE COMPLETE  11 RR
//   12 SETUP (call 2)  13 DISCONNECT (17, user busy)  14 "L1: deactivated"
Bytes FixtureLog()
{
    std::vector<ScriptStep> steps = AnsweredOutgoingCall();
    steps.push_back(Te(3000, "00 81 08 0A 08 01 02 05 04 03 80 90 A2"));
    steps.push_back(Nt(3050, "02 81 0C 0A 08 01 82 45 08 02 80 91"));
    steps.push_back(Ascii(3100, "L1: deactivated"));
    return ScriptLog(steps);
}
constexpr int kFixtureRecords = 15;

Bytes TroubledSample()
{
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    return ReadFileBytes(std::filesystem::path(source ? source : ".") / "res" / "troubled-trace.log");
}

std::vector<int> AllRecords(int count)
{
    std::vector<int> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        records[static_cast<std::size_t>(i)] = i;
    return records;
}

std::vector<int> SelectedRecords(const CTovikMonListView& list)
{
    std::vector<int> records;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        records.push_back(list.Shown().RecordOfRow(index.row()));
    std::sort(records.begin(), records.end());
    return records;
}

// The left edge of the character at position in the line edit.
int CharacterX(QLineEdit& edit, int position)
{
    const int cursor = edit.cursorPosition();
    edit.setCursorPosition(position);
    const int x = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit.setCursorPosition(cursor);
    return x;
}

// The leftmost and rightmost columns of red pixels painted in the line edit; -1 when none is red.
std::pair<int, int> RedColumns(QLineEdit& edit)
{
    const QImage image = edit.grab().toImage();
    int left = -1;
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 140 && c.green() < 100 && c.blue() < 100) {
                left = left < 0 ? x : std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

class FilterBar : public ::testing::Test {
protected:
    explicit FilterBar(const Bytes& log = FixtureLog())
        : window(log), tester(const_cast<views::TraceFilterModel*>(&List().Shown()),
                              QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
    }
    CTovikMonListView& List() { return *window.Frame().ListView(); }
    TraceFilterBar& Bar() { return *window.Frame().FilterBar(); }
    const trace::CTraceBuffer& Buffer() { return *window.Doc().GetTraceBuffer(); }

    LogWindow window;
    QAbstractItemModelTester tester;
};

TEST_F(FilterBar, ExpressionsLeaveTheirRows)
{
    const struct {
        const char* expression;
        std::vector<int> records;
    } cases[] = {
        {"msg=SETUP", {0, 12}},
        {"crv=O00001", {0, 6, 8, 10}},
        {"crv=D00001", {2, 4, 5, 9}},
        {"crv=D00002", {13}},
        {"crv=1", {0, 2, 4, 5, 6, 8, 9, 10}},
        {"tei=64", {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}},
        {"tei=66", {7}},
        {"sapi=0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"src=NT", {1, 2, 4, 5, 9, 11, 13}},
        {"cause=16", {8}},
        {"cause=17", {13}},
        {"call=1", {0, 2, 4, 5, 6, 8, 9, 10}},
        {"call=2", {12, 13}},
        {"frame=RR", {1, 3, 11}},
        {"busy", {13}},
        {"deactivated", {14}},
        {"not tei=64", {7, 14}},
        {"msg=DISCONNECT and src=NT", {13}},
        {"cause=17 or frame=RR", {1, 3, 11, 13}},
        {"(msg=SETUP or msg=DISCONNECT) and not cause=16", {0, 12, 13}},
        {"msg=CONNECT", {5}},
        {"msg=RELEASE", {9}},
        {"msg=\"CONNECT ACKNOWLEDGE\"", {6}},
        {"msg=CONNECT src=TE", {}},
        {"", AllRecords(kFixtureRecords)},
    };
    ASSERT_EQ(List().Model().rowCount(), kFixtureRecords);
    for (const auto& c : cases) {
        TypeFilter(Bar(), QString::fromLatin1(c.expression));
        EXPECT_EQ(ShownRecords(List()), c.records) << c.expression;
        EXPECT_TRUE(Bar().StatusText().isEmpty() == (c.expression[0] == '\0')) << c.expression;
        if (c.expression[0] != '\0') {
            EXPECT_EQ(Bar().StatusText(), QString("%1 of %2 rows").arg(c.records.size()).arg(kFixtureRecords));
        }
        // Each row shows its record's texts.
        for (int row = 0; row < List().Shown().rowCount(); ++row)
            EXPECT_EQ(List().Shown().index(row, 0).data().toString(),
                      List().Model().index(List().Shown().RecordOfRow(row), 0).data().toString());
    }
}

class TroubledFilterBar : public FilterBar {
protected:
    TroubledFilterBar() : FilterBar(TroubledSample()) {}
};

// Over the troubled sample, each field test leaves exactly the rows whose columns say so.
TEST_F(TroubledFilterBar, FieldTestsAgreeWithTheColumns)
{
    const int count = List().Model().rowCount();
    ASSERT_GT(count, 100);
    const struct {
        const char* expression;
        std::function<bool(int)> shows;
    } cases[] = {
        {"msg=SETUP", [&](int r) { return Buffer().GetMessage(r) == "SETUP"; }},
        {"src=NT", [&](int r) { return Buffer().GetSource(r) == "NT"; }},
        {"not src=NT", [&](int r) { return Buffer().GetSource(r) != "NT"; }},
        {"crv=D00001", [&](int r) { return Buffer().GetCallRef(r) == "D00001"; }},
        {"tei=64", [&](int r) { return Buffer().GetAddress(r).find("-064-") != std::string::npos; }},
        {"frame=RR and src=TE",
         [&](int r) { return Buffer().GetFrameType(r) == "RR" && Buffer().GetSource(r) == "TE"; }},
        {"msg=SETUP or msg=DISCONNECT",
         [&](int r) { return Buffer().GetMessage(r) == "SETUP" || Buffer().GetMessage(r).starts_with("DISCONNECT"); }},
    };
    for (const auto& c : cases) {
        std::vector<int> expected;
        for (int r = 0; r < count; ++r)
            if (c.shows(r))
                expected.push_back(r);
        ASSERT_FALSE(expected.empty()) << c.expression;
        TypeFilter(Bar(), QString::fromLatin1(c.expression));
        EXPECT_EQ(ShownRecords(List()), expected) << c.expression;
    }
}

// call=N leaves the records of the calls window's call N: the window, the filters of the
// document's trace windows and the idle analysis of the loaded log are one analysis, which takes
// each record once.
TEST_F(TroubledFilterBar, CallTestsLeaveTheRecordsOfTheCallsWindowsCalls)
{
    views::CTraceChildFrame& frame = window.Frame();
    // The log is taken while the window is idle, before anything asks for it.
    QTRY_VERIFY(!frame.IsAnalysingWhileIdle());
    ASSERT_NE(frame.HeldAnalysis(), nullptr);
    EXPECT_EQ(frame.HeldAnalysis()->Analysis().RecordCount(), Buffer().GetRecordCount());
    EXPECT_EQ(List().Shown().SharedAnalysis(), nullptr) << "no filter has needed it yet";

    views::CallsWindow calls(frame.Analysis(), [this] { return &Buffer(); });
    views::CTraceChildFrame& second = window.NewWindow();
    EXPECT_EQ(second.Analysis(), calls.Shared()) << "another window of the document finds it";
    QList<int> chosen;
    QObject::connect(&calls, &views::CallsWindow::callChosen, [&chosen](int, const QList<int>& records) { chosen = records; });
    const QAbstractItemModel& rows = calls.Model();
    ASSERT_GE(rows.rowCount(), 5);
    for (int row = 0; row < rows.rowCount(); ++row) {
        const int number = rows.index(row, 0).data().toInt();
        SCOPED_TRACE(number);
        // The call chosen in the window names the rows the filter leaves.
        calls.SelectCall(number);
        ASSERT_FALSE(chosen.isEmpty());
        TypeFilter(Bar(), QString("call=%1").arg(number));
        EXPECT_EQ(List().Shown().SharedAnalysis(), calls.Shared());
        EXPECT_EQ(ShownRecords(List()), std::vector<int>(chosen.begin(), chosen.end()));
        chosen.clear();
    }
    EXPECT_EQ(calls.Analysis().RecordCount(), Buffer().GetRecordCount());
}

TEST_F(TroubledFilterBar, AFilteredWindowAsItLooks)
{
    TypeFilter(Bar(), "msg=SETUP or cause=17 or msg=DISCONNECT");
    ASSERT_GT(List().Shown().rowCount(), 2);
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(List().model()->index(1, 3)).center());
    List().setFocus();
    window.Frame().TreeView()->expandAll();
    ProcessEvents();
    SaveScreenshot(window.Windows().Area(), "trace-window-filter.png");

    TypeFilter(Bar(), "msg=SETUP or cuase=17");
    ASSERT_GT(Bar().ErrorLength(), 0);
    SaveScreenshot(window.Windows().Area(), "trace-window-filter-error.png");
}

TEST_F(FilterBar, ABadExpressionIsUnderlinedWhereItGoesWrongAndChangesNothing)
{
    const struct {
        const char* expression;
        int start;
        int length;
        const char* message;
    } cases[] = {
        {"tei=", 3, 1, "tei needs a value after '='"},
        {"tei=300", 4, 3, "tei takes a number from 0 to 127"},
        {"foo=1 and src=NT", 0, 3, "'foo' is not a field (crv, tei, sapi, msg, src, cause, call, frame)"},
        {"msg=SETPU or src=NT", 4, 5, "no message is called 'SETPU'"},
        {"src=NT and", 9, 1, "a term is expected after 'and'"},
        {"tei=64 & sapi=0", 7, 1, "'&' is not allowed here"},
        {"(msg=SETUP", 9, 1, "')' is missing for the '(' at 0"},
        {"msg=SETUP)", 9, 1, "')' without a '(' before it"},
    };
    TypeFilter(Bar(), "src=NT");
    const std::vector<int> before = ShownRecords(List());
    ASSERT_EQ(before.size(), 7u);
    QLineEdit& edit = *Bar().Edit();
    EXPECT_EQ(RedColumns(edit).first, -1) << "a good expression has no red";
    for (const auto& c : cases) {
        TypeFilter(Bar(), QString::fromLatin1(c.expression));
        EXPECT_EQ(ShownRecords(List()), before) << c.expression << ": the list stays as it was";
        EXPECT_TRUE(Bar().IsApplied());
        EXPECT_EQ(Bar().StatusText(), c.message);
        EXPECT_EQ(edit.toolTip(), c.message);
        EXPECT_EQ(Bar().ErrorStart(), c.start) << c.expression;
        EXPECT_EQ(Bar().ErrorLength(), c.length) << c.expression;
        // The red is painted under those characters and nowhere else.
        const auto [left, right] = RedColumns(edit);
        const int from = CharacterX(edit, c.start);
        const int to = CharacterX(edit, c.start + c.length);
        EXPECT_GE(left, from - 1) << c.expression;
        EXPECT_LE(left, from + 3) << c.expression;
        EXPECT_LE(right, to + 1) << c.expression;
        EXPECT_GE(right, to - 3) << c.expression;
    }
    // Typing on takes the underline away; the reason stays until Enter.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(Bar().ErrorLength(), 0);
    EXPECT_EQ(RedColumns(edit).first, -1);
    EXPECT_EQ(Bar().StatusText(), "')' without a '(' before it");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(ShownRecords(List()), (std::vector<int>{0, 12}));
    EXPECT_EQ(Bar().StatusText(), "2 of 15 rows");
    EXPECT_TRUE(edit.toolTip().startsWith("Shows only the rows that pass")) << "the language again";
}

TEST_F(FilterBar, EscapeOrAnEmptyLineShowsEveryRow)
{
    QLineEdit& edit = *Bar().Edit();
    TypeFilter(Bar(), "msg=SETUP");
    ASSERT_EQ(List().Shown().rowCount(), 2);
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(ShownRecords(List()), AllRecords(kFixtureRecords));
    EXPECT_FALSE(Bar().IsApplied());
    EXPECT_TRUE(Bar().StatusText().isEmpty());

    TypeFilter(Bar(), "cause=17");
    ASSERT_EQ(List().Shown().rowCount(), 1);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(ShownRecords(List()), AllRecords(kFixtureRecords)) << "without Enter";

    // Escape also takes a reason away, with the filter that was applied.
    TypeFilter(Bar(), "msg=SETUP");
    TypeFilter(Bar(), "msg=");
    ASSERT_FALSE(Bar().StatusText().isEmpty());
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_EQ(List().Shown().rowCount(), kFixtureRecords);
    EXPECT_TRUE(Bar().StatusText().isEmpty());
    EXPECT_EQ(Bar().ErrorLength(), 0);
}

TEST_F(FilterBar, CtrlFGoesToTheLineWithItsTextSelected)
{
    TypeFilter(Bar(), "msg=SETUP");
    List().setFocus();
    ProcessEvents();
    ASSERT_EQ(window.Frame().GetActiveView(), &List());
    QTest::keyClick(List().viewport(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Bar().Edit()->hasFocus());
    EXPECT_EQ(Bar().Edit()->selectedText(), "msg=SETUP");
    EXPECT_EQ(window.Frame().GetActiveView(), &List()) << "the line is no view";
    QTest::keyClicks(Bar().Edit(), "src=TE");
    QTest::keyClick(Bar().Edit(), Qt::Key_Return);
    EXPECT_EQ(ShownRecords(List()), (std::vector<int>{0, 3, 6, 7, 8, 10, 12})) << "a text record has no side";
}

TEST_F(FilterBar, TheSelectionNamesRecordsWhateverRowsShow)
{
    HintProbe probe;
    window.Doc().AddView(probe, nullptr);
    views::CTraceChildFrame& frame = window.Frame();
    TypeFilter(Bar(), "msg=DISCONNECT");
    ASSERT_EQ(ShownRecords(List()), (std::vector<int>{8, 13}));

    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(List().model()->index(1, 3)).center());
    EXPECT_EQ(probe.Values(docview::kHintListSelection), std::vector<docview::HintValue>{13});
    std::string dump;
    Buffer().FormatHexDump(13, dump);
    EXPECT_EQ(frame.HexView()->DumpText(), dump);
    EXPECT_EQ(frame.TreeView()->topLevelItem(1)->child(7)->text(0), "Message: DISCONNECT");

    QTest::keyClick(List().viewport(), Qt::Key_Up);
    EXPECT_EQ(probe.Values(docview::kHintListSelection), (std::vector<docview::HintValue>{13, 8})) << "by the keyboard";

    // Another filter: the selected record stays selected where it shows now, without an update.
    TypeFilter(Bar(), "cause=16 or frame=RR");
    ASSERT_EQ(ShownRecords(List()), (std::vector<int>{1, 3, 8, 11}));
    EXPECT_EQ(SelectedRecords(List()), std::vector<int>{8});
    EXPECT_EQ(List().currentIndex().row(), 2);
    EXPECT_EQ(probe.Values(docview::kHintListSelection).size(), 2u);

    // A filter that hides it: no row is selected, the tree and the dump still show the record.
    TypeFilter(Bar(), "src=NT");
    EXPECT_TRUE(SelectedRecords(List()).empty());
    Buffer().FormatHexDump(8, dump);
    EXPECT_EQ(frame.HexView()->DumpText(), dump);

    // Another view's selection shows its record's row.
    List().scrollToTop();
    window.Doc().UpdateAllViews(nullptr, docview::kHintListSelection, 13);
    EXPECT_TRUE(List().viewport()->rect().intersects(
        List().visualRect(List().model()->index(List().Shown().RowOfRecord(13), 0))));
}

TEST_F(FilterBar, SelectRecordsTakesOffAFilterThatHidesThemAndSaysSo)
{
    views::CTraceChildFrame& frame = window.Frame();
    TypeFilter(Bar(), "src=NT");
    frame.SelectRecords({2, 4});
    EXPECT_TRUE(Bar().IsApplied()) << "both show";
    EXPECT_EQ(SelectedRecords(List()), (std::vector<int>{2, 4}));
    EXPECT_EQ(List().Shown().rowCount(), 7);

    frame.SelectRecords({12, 13});
    EXPECT_FALSE(Bar().IsApplied());
    EXPECT_EQ(Bar().Edit()->text(), "src=NT") << "the expression stays";
    EXPECT_EQ(Bar().StatusText(), "Filter off to show the chosen records; Enter applies it again");
    EXPECT_EQ(ShownRecords(List()), AllRecords(kFixtureRecords));
    EXPECT_EQ(SelectedRecords(List()), (std::vector<int>{12, 13}));
    std::string dump;
    Buffer().FormatHexDump(12, dump);
    EXPECT_EQ(frame.HexView()->DumpText(), dump);

    // Enter applies it again; the chosen record it lets through stays selected.
    Bar().Edit()->setFocus();
    QTest::keyClick(Bar().Edit(), Qt::Key_Return);
    EXPECT_TRUE(Bar().IsApplied());
    EXPECT_EQ(List().Shown().rowCount(), 7);
    EXPECT_EQ(SelectedRecords(List()), std::vector<int>{13});
    Buffer().FormatHexDump(13, dump);
    EXPECT_EQ(frame.HexView()->DumpText(), dump) << "the record selected now is the one shown";
    EXPECT_EQ(Bar().StatusText(), "7 of 15 rows");
}

}  // namespace
}  // namespace tovik::test
