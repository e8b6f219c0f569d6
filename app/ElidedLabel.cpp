/*
 * Shows one line of text cut to fit: SetText stores the whole string, and the size hints and
 * painted text are worked out from it on demand.
 */
#include "app/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace tovik::app {
namespace {

// However narrow the label is made, this many characters of its text still show.
constexpr int kMinimumCharacters = 12;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setToolTip(text);
    // The layout has to ask for the size hints again; the repaint is requested too, since new text
    // may leave the size unchanged.
    updateGeometry();
    update();
}

QString ElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(m_text) + margins.left() + margins.right(),
                 fontMetrics().height() + margins.top() + margins.bottom());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    const QMargins margins = contentsMargins();
    const int least = fontMetrics().averageCharWidth() * kMinimumCharacters + margins.left() + margins.right();
    // A short text needs only its own width: with 7-pixel average characters and no margins, a
    // 40-pixel text gives 40, a 300-pixel one 84.
    return QSize(std::min(whole.width(), least), whole.height());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

}  // namespace tovik::app
