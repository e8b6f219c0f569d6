/*
 * Shows one record's hex dump in a scrolling viewport. OnUpdate has the trace buffer write the
 * dump into m_dumpText, goes back to the top and repaints; UpdateScrollRanges derives the scroll
 * ranges from the text, the font and the viewport size; paintEvent cuts the visible lines straight
 * out of the text. Line counts and line starts are computed from kDumpLineLength, not by looking
 * for line breaks, so the dump format and that constant must change together.
 */
#include "views/CTovikMonHexView.h"

#include "views/TraceDocumentAccess.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace tovik::views {
namespace {

constexpr int kDumpPointSize = 9;
constexpr char kDumpFontFamily[] = "Courier New";

}  // namespace

QFont HexDumpFont()
{
    QFont font(QString::fromLatin1(kDumpFontFamily), kDumpPointSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // QFontInfo describes the font really supplied, not the one asked for. Qt may substitute a
    // proportional font for a missing family, and the dump's columns would no longer line up.
    if (QFontInfo(font).fixedPitch())
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(kDumpPointSize);
    return fixed;
}

CTovikMonHexView::CTovikMonHexView(QWidget* parent) : QAbstractScrollArea(parent), m_font(HexDumpFont())
{
    setFrameShape(QFrame::Box);
    viewport()->setFont(m_font);
    const QFontMetrics metrics(m_font, viewport());
    m_charWidth = metrics.averageCharWidth();
    // At least 1, since UpdateScrollRanges and paintEvent divide by it; for the same reason it is
    // set before the call below.
    m_lineHeight = std::max(1, metrics.height() - 1);
    viewport()->setAutoFillBackground(false);
    UpdateScrollRanges();
}

void CTovikMonHexView::OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue value)
{
    const trace::CTraceBuffer* buffer = TraceBufferOf(*this);
    if (!buffer || !(hint & docview::kHintListSelection))
        return;
    // An index too large for int empties the view like a negative one; narrowed, it could name a
    // different record.
    if (value >= 0 && value <= std::numeric_limits<int>::max())
        buffer->FormatHexDump(static_cast<int>(value), m_dumpText);
    else
        m_dumpText.clear();
    verticalScrollBar()->setValue(0);
    UpdateScrollRanges();
    viewport()->repaint();
}

void CTovikMonHexView::UpdateScrollRanges()
{
    const int visibleLines = std::max(1, viewport()->height() / m_lineHeight);
    // The dump and the blank line below it.
    const int lines = DumpLineCount() + 1;
    // A 100-pixel viewport with 14-pixel lines holds 7 whole lines; 16 dump lines and the blank
    // one make 17, so the last position is 10. A dump that fits gets the range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, lines - visibleLines));
    verticalScrollBar()->setPageStep(visibleLines);
    verticalScrollBar()->setSingleStep(1);
    const QFontMetrics metrics(m_font, viewport());
    // In a fixed-pitch font a row of zeros is as wide as any painted line of the same length.
    const int width = metrics.horizontalAdvance(QString(kPaintedLineLength, QLatin1Char('0')));
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, m_charWidth));
}

void CTovikMonHexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void CTovikMonHexView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    const trace::CTraceBuffer* buffer = TraceBufferOf(*this);
    // Without records the view stays white, even if m_dumpText still holds the dump of an earlier
    // record.
    if (!buffer || buffer->GetRecordCount() == 0)
        return;
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(m_font, viewport());
    const int lines = DumpLineCount();
    const int first = verticalScrollBar()->value();
    // The division drops a line cut off at the bottom edge, so the count is rounded up generously:
    // 100 pixels at 14 per line give 7 + 2 = 9 lines.
    const int inSight = viewport()->height() / m_lineHeight + 2;
    const int x = -horizontalScrollBar()->value();
    for (int line = first; line < std::min(lines, first + inSight); ++line) {
        const char* start = m_dumpText.data() + static_cast<std::size_t>(line) * kDumpLineLength;
        const int y = (line - first) * m_lineHeight + metrics.ascent();
        painter.drawText(QPoint(x, y), QString::fromLatin1(start, kPaintedLineLength));
    }
}

}  // namespace tovik::views
