#pragma once
// Paints the cells of a trace list row: the selected row in the highlight colour while its list is
// the active view of its frame, in black otherwise, with the highlighted-text colour; other rows in
// the window colours. Texts are clipped at their cell, never elided, and kept on one line.

#include <QStyledItemDelegate>

#include <functional>

namespace tovik::views {

class TraceRowDelegate : public QStyledItemDelegate {
public:
    // isActiveView says whether the list is its frame's active view at the moment of painting.
    explicit TraceRowDelegate(std::function<bool()> isActiveView, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The background of a selected row.
    static QColor SelectedBackground(const QPalette& palette, bool activeView);

private:
    std::function<bool()> m_isActiveView;
};

}  // namespace tovik::views
