/*
 * Shows an adapter document's counters in a grid of labels and keeps them current by polling.
 * BuildLayout makes the labels once, in the order in which BuildStatisticsTexts gives its fields,
 * and UpdateStatistics later fills them by position in that same order. OnInitialUpdate zeroes the
 * counters, starts the timer and sets the document's update flag, after which accepted ticks read
 * again. A failed read or reset goes to StopUpdates, which ends the polling before it shows the
 * text.
 */
#include "app/CStatsForm.h"

#include "app/CMainFrame.h"
#include "app/MessageBoxes.h"
#include "app/QtText.h"
#include "connection/CTovikMonDoc.h"
#include "connection/StatisticsTexts.h"
#include "platform/Timeouts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimerEvent>

namespace tovik::app {
namespace {

constexpr int kUpdatePeriodMs = 5000;
constexpr std::string_view kNoTimerMessage = "The data will not be updated auotmatically.";  // 132
// The ampersand makes R the button's keyboard mnemonic.
constexpr std::string_view kResetText = "&Reset";
// The control id of the first value field; the 28 follow in the order of the texts.
constexpr int kFirstFieldId = 1012;
constexpr int kValueWidth = 150;
constexpr int kHeadingLineWidth = 80;

QFrame* HeadingLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(kHeadingLineWidth);
    return line;
}

// A heading between two short lines, as the form shows each block's title.
QWidget* Heading(std::string_view text, QWidget* parent)
{
    auto* heading = new QWidget(parent);
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(0, 6, 0, 2);
    layout->addWidget(HeadingLine(heading));
    layout->addWidget(new QLabel(Latin1(text), heading));
    layout->addWidget(HeadingLine(heading));
    // The trailing stretch takes the spare width, so the title and its two lines stay together at
    // the left.
    layout->addStretch(1);
    return heading;
}

}  // namespace

// The main frame is held by a QPointer, which turns null if the frame is destroyed first; the
// destructor and OnInitialUpdate test it before they write its flag.
CStatsForm::CStatsForm(CMainFrame& mainFrame, QWidget* parent) : QWidget(parent), m_mainFrame(&mainFrame)
{
    setObjectName(QStringLiteral("statsForm"));
    setFocusPolicy(Qt::StrongFocus);
    BuildLayout();
}

CStatsForm::~CStatsForm()
{
    // The window goes: no more reads, and the main frame no longer shows a statistics window.
    StopUpdates({});
    if (m_mainFrame)
        m_mainFrame->m_bStatsShown = 0;
}

void CStatsForm::BuildLayout()
{
    // The labels and headings come with the texts; empty statistics give the layout.
    const connection::CLinkStats link1(1);
    const connection::CLinkStats link2(2);
    const std::vector<connection::StatisticsBlock> blocks =
        connection::BuildStatisticsTexts(connection::CLineStats(), link1, link2);

    auto* grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(1, kValueWidth);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    int row = 0;
    int fieldId = kFirstFieldId;
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        grid->addWidget(Heading(blocks[block].heading, this), row++, 0, 1, 3);
        const int firstRow = row;
        for (const connection::StatisticsField& field : blocks[block].fields) {
            grid->addWidget(new QLabel(Latin1(field.label), this), row, 0);
            auto* value = new QLabel(this);
            // The ids run on across the blocks: 1012 for the first label, 1039 for the 28th.
            value->setObjectName(QStringLiteral("value%1").arg(fieldId++));
            value->setMinimumWidth(kValueWidth);
            grid->addWidget(value, row, 1);
            m_fields.push_back(value);
            ++row;
        }
        // The Reset button stands beside the first link block.
        if (block == 1) {
            m_reset = new QPushButton(Latin1(kResetText), this);
            m_reset->setObjectName(QStringLiteral("button1041"));
            // Two rows high from firstRow, which was taken after the heading had used its own row,
            // so the button starts level with the block's first field.
            grid->addWidget(m_reset, firstRow, 2, 2, 1, Qt::AlignLeft | Qt::AlignVCenter);
            connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
        }
    }
    // Here row is one past the last field; that empty row takes the spare height and the fields
    // stay packed at the top.
    grid->setRowStretch(row, 1);
}

connection::CTovikMonDoc* CStatsForm::Document() const
{
    // Null without a document or with one of another kind, so callers test the result.
    return dynamic_cast<connection::CTovikMonDoc*>(GetDocument());
}

QLabel* CStatsForm::Field(int controlId) const
{
    // The id becomes a position: 1012 gives 0 and 1039 gives 27, while 1011 gives -1 and 1040
    // gives 28, both answered with null.
    const int index = controlId - kFirstFieldId;
    return index >= 0 && index < m_fields.size() ? m_fields[index] : nullptr;
}

// Reads the line, then link 1, then link 2 if the document has two links. The labels change only
// after all the reads succeeded; the first failure leaves the old texts standing and stops the
// polling.
void CStatsForm::UpdateStatistics()
{
    connection::CTovikMonDoc* document = Document();
    if (!document)
        return;
    std::string failure;
    if (!document->GetLineStatistics(failure)) {
        StopUpdates(failure);
        return;
    }
    if (!document->GetLinkStatistics(failure, 1)) {
        StopUpdates(failure);
        return;
    }
    if (document->GetLinks() == 2 && !document->GetLinkStatistics(failure, 2)) {
        StopUpdates(failure);
        return;
    }
    // One index runs through all blocks, so the texts must have the same fields in the same order
    // as when BuildLayout made the labels. The link 2 block is filled even with one link, since
    // skipping it would break that match.
    int index = 0;
    for (const connection::StatisticsBlock& block :
         connection::BuildStatisticsTexts(document->GetLineStats(), document->GetLinkStats(1), document->GetLinkStats(2)))
        for (const connection::StatisticsField& field : block.fields)
            m_fields[index++]->setText(Latin1(field.text));
}

void CStatsForm::OnReset()
{
    connection::CTovikMonDoc* document = Document();
    if (!document)
        return;
    std::string failure;
    if (!document->ZeroLineStatistics(failure)) {
        StopUpdates(failure);
        return;
    }
    if (!document->ZeroLinkStatistics(failure, 1)) {
        StopUpdates(failure);
        return;
    }
    if (document->GetLinks() == 2 && !document->ZeroLinkStatistics(failure, 2)) {
        StopUpdates(failure);
        return;
    }
    UpdateStatistics();
}

void CStatsForm::StopUpdates(std::string_view text)
{
    // Stopped first, so that no tick inside the box below starts a read.
    if (m_nTimer != 0) {
        killTimer(m_nTimer);
        // Zero means no timer: IsTimerRunning relies on it, and a second call finds nothing to
        // kill.
        m_nTimer = 0;
    }
    if (connection::CTovikMonDoc* document = Document())
        document->EnableStatsUpdate(0);
    if (!text.empty())
        ShowMessageBox(m_mainFrame, text);
}

void CStatsForm::OnUpdate(docview::View*, docview::UpdateHint, docview::HintValue)
{
    // Nothing the document changes (appended records above all) concerns the counters.
}

void CStatsForm::OnInitialUpdate()
{
    docview::View::OnInitialUpdate();
    OnReset();
    m_nTimer = startTimer(static_cast<int>(platform::ScaledTimeout(kUpdatePeriodMs)));
    if (m_nTimer == 0) {
        ShowMessageBox(m_mainFrame, kNoTimerMessage);
    } else if (connection::CTovikMonDoc* document = Document()) {
        // Set before the read: if the read fails, StopUpdates clears the flag again. In the other
        // order a failed read would leave it set.
        document->EnableStatsUpdate(1);
        UpdateStatistics();
    }
    if (m_mainFrame)
        m_mainFrame->m_bStatsShown = 1;
}

void CStatsForm::timerEvent(QTimerEvent* event)
{
    connection::CTovikMonDoc* document = Document();
    // A tick inside the box of another request's exchange waits for the next one.
    if (event->timerId() == m_nTimer && document && document->EnableStatsUpdate(-1) && !document->IsRequestPending())
        UpdateStatistics();
    QWidget::timerEvent(event);
}

}  // namespace tovik::app
