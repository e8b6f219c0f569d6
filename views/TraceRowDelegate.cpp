/*
 * Draws each cell entirely by itself, without the base class's paint: it fills the background
 * first, then asks the index for text and alignment and draws them, so no style decoration such as
 * a focus frame appears.
 */
#include "views/TraceRowDelegate.h"

#include <QPainter>

namespace tovik::views {
namespace {

constexpr int kTextMargin = 2;

}  // namespace

TraceRowDelegate::TraceRowDelegate(std::function<bool()> isActiveView, QObject* parent)
    : QStyledItemDelegate(parent), m_isActiveView(std::move(isActiveView))
{
}

QColor TraceRowDelegate::SelectedBackground(const QPalette& palette, bool activeView)
{
    return activeView ? palette.color(QPalette::Active, QPalette::Highlight) : QColor(Qt::black);
}

void TraceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    QColor text;
    if (selected) {
        // An empty callback counts as not active; testing it first matters because calling an
        // empty std::function throws.
        painter->fillRect(option.rect, SelectedBackground(palette, m_isActiveView && m_isActiveView()));
        text = palette.color(QPalette::Active, QPalette::HighlightedText);
    } else {
        // The Active group is named outright, so the colours stay the same when the window loses
        // focus.
        painter->fillRect(option.rect, palette.color(QPalette::Active, QPalette::Base));
        text = palette.color(QPalette::Active, QPalette::Text);
    }
    const QVariant display = index.data(Qt::DisplayRole);
    // The background is already filled, so a cell without text still erases its old contents, and
    // no painter state has been saved yet that would need restoring.
    if (!display.isValid())
        return;
    const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(text);
    painter->setFont(option.font);
    // The margin comes off both sides: a cell 20 pixels wide leaves 16 for text.
    painter->drawText(option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                      static_cast<int>(alignment) | Qt::TextSingleLine, display.toString());
    painter->restore();
}

}  // namespace tovik::views
