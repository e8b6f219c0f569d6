// The hex dump pane: its font, what the updates do to it, and what it paints.

#include "tests/views/ViewsTestSupport.h"

#include "tracefile/TraceFormat.h"
#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"

#include <QFontInfo>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

using views::CTovikMonHexView;

// True when every pixel of the pane is white.
bool PaintsBlank(CTovikMonHexView& hex)
{
    // Grabs the viewport alone, so the scroll bars and the pane's border do not count as painted
    // content.
    const QImage image = hex.viewport()->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return false;
    return true;
}

// Bytes that count up from 0 and wrap after 255: with 300 of them, the last has index 299 and
// value 43.
Bytes Counting(std::size_t count)
{
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

TEST(HexView, ANinePointFixedFont)
{
    LogWindow window(LogFile({AsciiRecord("OK")}));
    const CTovikMonHexView& hex = *window.Frame().HexView();
    const QFontInfo info(hex.DumpFont());
    EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
    EXPECT_EQ(info.pointSize(), 9);
    // Lines stand one pixel closer than the font's own height, so scrolling and painting have to
    // use LineHeight and not the font metrics.
    EXPECT_EQ(hex.LineHeight(), QFontMetrics(hex.DumpFont()).height() - 1);
}

TEST(HexView, ShowsTheSelectedRecordAndKeepsItThroughOtherUpdates)
{
    LogWindow window(LogFile({FrameRecord(0x01, Bytes{0x02, 0x81, 0x01, 0x01}), AsciiRecord("OK")}));
    CTovikMonHexView& hex = *window.Frame().HexView();
    EXPECT_TRUE(PaintsBlank(hex)) << "blank before a row is selected";

    window.Frame().ListView()->selectRow(0);
    ProcessEvents();
    ASSERT_EQ(hex.DumpLineCount(), 1);
    // The first 20 characters are the offset (6), two spaces and four bytes at three characters
    // each; what follows on the line is not compared.
    EXPECT_EQ(hex.DumpText().substr(0, 20), "0x0000  02 81 01 01 ");
    EXPECT_FALSE(PaintsBlank(hex));

    // Each of these updates carries the value 1, a valid index of the other record, so a pane that
    // wrongly took it as a selection would show a different dump.
    for (docview::UpdateHint hint : {docview::kHintRecordAppended, docview::kHintTreeSelection,
                                     docview::kHintTraceRestarted, docview::kHintFirstFill}) {
        window.Doc().UpdateAllViews(nullptr, hint, 1);
        EXPECT_EQ(hex.DumpText().substr(0, 20), "0x0000  02 81 01 01 ") << std::hex << hint;
    }
    // A list selection of -1 means no record: the text is cleared as well as the painting.
    window.Doc().UpdateAllViews(nullptr, docview::kHintListSelection, -1);
    EXPECT_EQ(hex.DumpText(), "");
    EXPECT_TRUE(PaintsBlank(hex)) << "a negative selection empties the pane";
}

TEST(HexView, ALongDumpCanBeScrolledToItsEnd)
{
    LogWindow window(LogFile({TextRecord(tracefile::kRecordHex, Counting(300))}));
    CTovikMonHexView& hex = *window.Frame().HexView();
    window.Doc().UpdateAllViews(nullptr, docview::kHintListSelection, 0);
    ASSERT_EQ(hex.DumpLineCount(), 19);
    // Integer division counts whole lines only, so a line cut off at the bottom edge is not taken
    // as visible.
    const int visibleLines = hex.viewport()->height() / hex.LineHeight();
    ASSERT_LT(visibleLines, 19) << "the pane is too tall for this test";
    // The scroll bar counts lines, and its maximum is the first line shown at the end. With 8
    // visible lines it has to reach at least 11, or the last lines could never be seen.
    EXPECT_GE(hex.verticalScrollBar()->maximum() + visibleLines, 19);
    hex.verticalScrollBar()->setValue(hex.verticalScrollBar()->maximum());
    // A blank pane here would mean that the scrolling had run past the text.
    EXPECT_FALSE(PaintsBlank(hex));
}

}  // namespace
}  // namespace tovik::test
