#pragma once
// The hex dump of the record selected in the list: one line per 16 data bytes with the offset,
// the bytes in hexadecimal and as characters, in a 9-point "Courier New" (or the nearest fixed
// font). The dump text is the record's own (CTraceBuffer::FormatHexDump); the view keeps only
// that text and paints the lines that are in sight.
//
// A list selection with a record index shows that record's dump; one with a negative value
// empties the view; every other update leaves it as it is. The view scrolls over the whole dump.

#include "docview/View.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <string>

namespace tovik::views {

class CTovikMonHexView : public QAbstractScrollArea, public docview::View {
public:
    // Characters per dump line, its line break included, and those of them painted.
    static constexpr int kDumpLineLength = 75;
    static constexpr int kPaintedLineLength = 73;

    explicit CTovikMonHexView(QWidget* parent = nullptr);

    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;

    const std::string& DumpText() const { return m_dumpText; }
    int DumpLineCount() const { return static_cast<int>(m_dumpText.size() / kDumpLineLength); }
    const QFont& DumpFont() const { return m_font; }
    int LineHeight() const { return m_lineHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollRanges();

    QFont m_font;
    int m_charWidth = 0;   // average character width of the font
    int m_lineHeight = 0;  // the font's height less one pixel: the distance between two lines
    std::string m_dumpText;
};

// 9-point "Courier New", or another fixed-pitch font of that size when it is not there.
QFont HexDumpFont();

}  // namespace tovik::views
