#pragma once
// The filter bar of a trace window: a line for a filter expression (crv=D00001, tei=64, msg=SETUP,
// src=NT, cause=17, call=3, words, with and, or, not and parentheses) and beside it what became of
// it. Enter compiles the line and hands a good filter to the window; a bad one changes nothing
// shown: the place where it goes wrong is underlined in red and the reason is shown beside the line
// and as its tool tip. Escape, or clearing the line, shows every row again. While a filter is
// applied the bar says how many rows pass.

#include "analysis/TraceFilter.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace tovik::views {

class TraceFilterBar : public QWidget {
    Q_OBJECT

public:
    using Apply = std::function<void(analysis::TraceFilter)>;

    // apply takes each filter the bar decides on (one that passes everything to show every row).
    explicit TraceFilterBar(Apply apply, QWidget* parent = nullptr);

    QLineEdit* Edit() const { return m_edit; }
    // The text beside the line: a bad expression's reason, a note, or the rows shown.
    QString StatusText() const;
    // The characters underlined as wrong (start, count); count 0 when none is.
    int ErrorStart() const { return m_errorStart; }
    int ErrorLength() const { return m_errorLength; }
    // Whether a filter of the bar is applied to the list.
    bool IsApplied() const { return m_applied; }

    // The rows shown and the rows there are, while a filter is applied; a reason or a note beside
    // the line stays until the line is used again.
    void ShowCount(int shown, int total);
    // The window took the filter off to show records it hides: the line keeps the expression,
    // and Enter applies it again.
    void TakenOff();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Status { None, Count, Error, Note };

    void OnEnter();
    void ShowAll();
    void SetStatus(Status status, const QString& text);
    void Underline(int start, int length);

    Apply m_apply;
    QLineEdit* m_edit;
    QLabel* m_status;
    Status m_shownStatus = Status::None;
    int m_errorStart = 0;
    int m_errorLength = 0;
    bool m_applied = false;
};

}  // namespace tovik::views
