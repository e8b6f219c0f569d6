/*
 * Compiles the typed expression on Enter and hands the filter to the window through m_apply, or
 * marks the place and shows the reason when it does not compile. m_applied tells whether a filter
 * that can hide rows is in force, and the status shown decides what may replace it: a row count
 * does not overwrite an error or a note. Escape and an emptied line both end in ShowAll(), which
 * calls back only if a filter was applied.
 */
#include "views/TraceFilterBar.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextCharFormat>

namespace tovik::views {
namespace {

constexpr char kLabelText[] = "Filter:";
constexpr char kPlaceholderText[] = "e.g. msg=SETUP and not src=NT, cause=17 (Enter applies)";
constexpr char kHelpText[] =
    "Shows only the rows that pass:\n"
    "  crv=D00001 (crv=1: either flag), tei=64, sapi=0, frame=RR\n"
    "  msg=SETUP, msg=\"RELEASE COMPLETE\", src=NT or src=TE, cause=17\n"
    "  call=3: the records of the third call, as the calls window numbers them\n"
    "  a word of the message text, or \"a few words\"\n"
    "combined with and, or, not and ( ); != tests the opposite.\n"
    "Enter applies, Escape shows every row.";
constexpr char kCountText[] = "%1 of %2 rows";
constexpr char kTakenOffText[] = "Filter off to show the chosen records; Enter applies it again";

const QColor kErrorColour(0xc0, 0x00, 0x00);

// The characters of a word, as the filter reads them.
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || QStringLiteral("-_.:/#'*").contains(c);
}

// The part of text to underline for an error at offset: the word that starts there, or the one
// character; at the end of the text, its last character.
std::pair<int, int> ErrorSpan(const QString& text, int offset)
{
    if (text.isEmpty())
        return {0, 0};
    // Blanks at the end are stepped over: for "tei= " and offset 5, last goes from 4 to 3 and the
    // "=" is marked.
    if (offset >= text.size()) {
        int last = static_cast<int>(text.size()) - 1;
        while (last > 0 && text[last].isSpace())
            --last;
        return {last, 1};
    }
    int end = offset + 1;
    // For "src=XX" and offset 4, end runs from 5 to 6 and the span is {4, 2}; at a parenthesis it
    // stays one character long.
    if (IsWordCharacter(text[offset])) {
        while (end < text.size() && IsWordCharacter(text[end]))
            ++end;
    }
    return {offset, end - offset};
}

}  // namespace

TraceFilterBar::TraceFilterBar(Apply apply, QWidget* parent)
    : QWidget(parent), m_apply(std::move(apply)), m_edit(new QLineEdit(this)), m_status(new QLabel(this))
{
    auto* label = new QLabel(QString::fromLatin1(kLabelText), this);
    label->setBuddy(m_edit);
    m_edit->setPlaceholderText(QString::fromLatin1(kPlaceholderText));
    m_edit->setClearButtonEnabled(true);
    m_edit->setToolTip(QString::fromLatin1(kHelpText));
    // The bar sees the line's events before the line does, which is how eventFilter() catches
    // Escape.
    m_edit->installEventFilter(this);
    // A long reason is cut at the window's edge; its tool tip has it whole.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status->setTextFormat(Qt::PlainText);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_status, 1);

    connect(m_edit, &QLineEdit::returnPressed, this, [this] { OnEnter(); });
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The underline stood for the text as it was.
        Underline(0, 0);
        if (text.isEmpty())
            ShowAll();
    });
}

QString TraceFilterBar::StatusText() const
{
    return m_status->text();
}

bool TraceFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // clear() signals a change only if there was text, so ShowAll() is also called directly
        // for a line that is already empty. After a real change the second call finds nothing left
        // to do.
        m_edit->clear();
        ShowAll();
        // Ends the key's handling here, so neither the line nor a parent widget gets this Escape.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TraceFilterBar::OnEnter()
{
    const QByteArray text = m_edit->text().toUtf8();
    analysis::FilterError error;
    std::optional<analysis::TraceFilter> filter =
        analysis::TraceFilter::Compile(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), &error);
    if (!filter) {
        // The offset counts the bytes of the text, which are its characters while it is ASCII.
        const QString message = QString::fromUtf8(error.message.data(), static_cast<qsizetype>(error.message.size()));
        // Decoding just the bytes before the error turns the byte offset into a character offset:
        // after "é=" the bytes count 3, the characters 2.
        const int offset = static_cast<int>(QString::fromUtf8(text.constData(), static_cast<qsizetype>(error.offset)).size());
        const auto [start, length] = ErrorSpan(m_edit->text(), offset);
        Underline(start, length);
        // m_applied is left alone, because the filter applied earlier stays in force.
        SetStatus(Status::Error, message);
        return;
    }
    // A filter that passes everything still goes to the window but counts as not applied, so no
    // row count is shown for it.
    m_applied = !filter->PassesEverything();
    // The old error or note has to go before m_apply runs, since ShowCount() drops any count
    // reported while one stands.
    SetStatus(Status::None, QString());
    m_apply(std::move(*filter));
}

void TraceFilterBar::ShowAll()
{
    if (m_shownStatus == Status::Error || m_shownStatus == Status::Note)
        SetStatus(Status::None, QString());
    if (!m_applied)
        return;
    // Reset before the callback, so that a count reported from within it leaves the status empty.
    m_applied = false;
    SetStatus(Status::None, QString());
    m_apply(analysis::TraceFilter());
}

void TraceFilterBar::ShowCount(int shown, int total)
{
    // An error can stand while an earlier filter is still applied and new rows keep bringing
    // counts; the reason must outlast them.
    if (m_shownStatus == Status::Error || m_shownStatus == Status::Note)
        return;
    if (!m_applied) {
        SetStatus(Status::None, QString());
        return;
    }
    SetStatus(Status::Count, QString::fromLatin1(kCountText).arg(shown).arg(total));
}

void TraceFilterBar::TakenOff()
{
    m_applied = false;
    SetStatus(Status::Note, QString::fromLatin1(kTakenOffText));
}

void TraceFilterBar::SetStatus(Status status, const QString& text)
{
    // The count is set again with every flush of a live trace's rows.
    if (status == m_shownStatus && text == m_status->text())
        return;
    m_shownStatus = status;
    m_status->setText(text);
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText,
                     status == Status::Error ? kErrorColour : QWidget::palette().color(QPalette::WindowText));
    m_status->setPalette(palette);
    m_status->setToolTip(text);
    // While an error stands, the line's tool tip gives the reason; any other status brings the
    // help back.
    m_edit->setToolTip(status == Status::Error ? text : QString::fromLatin1(kHelpText));
}

void TraceFilterBar::Underline(int start, int length)
{
    // Two empty underlines are equal wherever they start, so typing in a line without an error
    // sends no event.
    if (length == m_errorLength && (length == 0 || start == m_errorStart))
        return;
    m_errorStart = start;
    m_errorLength = length;
    // The line edit paints formats it is given as those of text being composed; attribute
    // positions count from the cursor.
    QList<QInputMethodEvent::Attribute> attributes;
    if (length > 0) {
        QTextCharFormat format;
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(kErrorColour);
        format.setForeground(kErrorColour);
        // With the error at 4 and the cursor at 10, the attribute starts at -6.
        attributes.append(QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, start - m_edit->cursorPosition(),
                                                       length, format));
    }
    // The event has neither composed nor committed text, so the line's content stays as typed;
    // with an empty attribute list it removes the previous underline.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(m_edit, &event);
}

}  // namespace tovik::views
