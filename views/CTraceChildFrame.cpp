/*
 * Builds the trace window and keeps its filter bar, list, tree, hex view and analysis in step. A
 * filter from the bar goes to the list, and the bar's counts are then read back from the list's
 * two models. The analysis is looked up on first need and held from then on, so the list and the
 * idle timer work on the same object. A single-shot timer, started at the first show when records
 * exist, takes them slice by slice. Closing passes through OnFrameGoing(), whose wait cursor the
 * destructor takes back.
 */
#include "views/CTraceChildFrame.h"

#include "docview/Document.h"
#include "views/AnalysisFrame.h"
#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"
#include "views/TraceDocumentAccess.h"
#include "views/TraceFilterBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace tovik::views {

CTraceChildFrame::CTraceChildFrame(docview::Document& document, QWidget* parent,
                                   SharedTraceAnalysis::Maker makeAnalysis)
    : MdiChildFrame(parent),
      m_content(new QWidget),
      m_filterBar(new TraceFilterBar([this](analysis::TraceFilter filter) {
                                         // m_list is initialised after the bar, so this callback
                                         // must not run before the constructor's initialisers are
                                         // done.
                                         m_list->ApplyFilter(std::move(filter));
                                         UpdateFilterCount();
                                     },
                                     m_content)),
      m_wndSplitter(new QSplitter(Qt::Vertical, m_content)),
      m_list(new CTovikMonListView(m_wndSplitter)),
      m_tree(new CTovikMonTreeView(m_wndSplitter)),
      m_hex(new CTovikMonHexView(m_wndSplitter)),
      m_makeAnalysis(std::move(makeAnalysis))
{
    m_wndSplitter->setChildrenCollapsible(false);
    for (int row = 0; row < 3; ++row)
        m_wndSplitter->setStretchFactor(row, 1);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_wndSplitter, 1);
    SetContent(m_content);
    // Ctrl+F anywhere in the window goes to the filter line, its text selected.
    auto* find = new QShortcut(QKeySequence::Find, m_content);
    // Only focus inside m_content triggers it, so several trace windows in one main window keep
    // their own Ctrl+F without becoming ambiguous.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_filterBar->Edit()->setFocus(Qt::ShortcutFocusReason);
        m_filterBar->Edit()->selectAll();
    });
    // The count follows the rows as they come.
    connect(&m_list->Shown(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateFilterCount(); });
    // A record the filter hides adds a row here but none to Shown(), and the total must still go
    // up.
    connect(&m_list->Model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateFilterCount(); });
    m_list->SetAnalysisSource([this] { return Analysis(); });
    m_idleAnalysis.setSingleShot(true);
    connect(&m_idleAnalysis, &QTimer::timeout, this, [this] { AnalyseWhileIdle(); });
    document.AddView(*m_list, this);
    document.AddView(*m_tree, this);
    document.AddView(*m_hex, this);
}

CTraceChildFrame::~CTraceChildFrame()
{
    m_idleAnalysis.stop();
    // The views go first, while the frame they leave still stands; then the wait is over.
    delete m_wndSplitter;
    // Override cursors form a stack: a frame destroyed without OnFrameGoing() pushed none and must
    // not pop another's.
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

void CTraceChildFrame::SelectRecords(const QList<int>& records)
{
    m_list->FlushRows();
    if (m_list->HidesAnyOf(records)) {
        m_list->ApplyFilter(analysis::TraceFilter());
        m_filterBar->TakenOff();
    }
    m_list->SelectRecords(records);
}

std::shared_ptr<SharedTraceAnalysis> CTraceChildFrame::Analysis()
{
    // The maker reads its document's configuration: only while the frame shows the document.
    const docview::Document* document = GetDocument();
    // The first source that yields an analysis wins, and it is never replaced while the frame
    // lives.
    if (!m_analysis && document)
        m_analysis = AnalysisFrame::SharedAnalysisOf(*document);
    if (!m_analysis && document && m_makeAnalysis)
        m_analysis = m_makeAnalysis();
    if (!m_analysis)
        m_analysis = std::make_shared<SharedTraceAnalysis>();
    return m_analysis;
}

void CTraceChildFrame::AnalyseWhileIdle()
{
    const trace::CTraceBuffer* buffer = TraceBufferOf(*m_list);
    // False means records are left over. A 0 ms timer fires after waiting events are handled, so
    // input and painting get their turn between slices.
    if (buffer && !Analysis()->FollowFor(*buffer, kIdleAnalysisSlice))
        m_idleAnalysis.start(0);
}

void CTraceChildFrame::UpdateFilterCount()
{
    m_filterBar->ShowCount(m_list->Shown().rowCount(), m_list->Model().rowCount());
}

void CTraceChildFrame::showEvent(QShowEvent* event)
{
    MdiChildFrame::showEvent(event);
    // Show events come again after each hide; the flag keeps them from undoing the heights the
    // user has set.
    if (!m_sized) {
        m_sized = true;
        ShareHeightEqually();
        const trace::CTraceBuffer* buffer = TraceBufferOf(*m_list);
        if (buffer && buffer->GetRecordCount() > 0)
            m_idleAnalysis.start(kIdleAnalysisDelayMilliseconds);
    }
}

void CTraceChildFrame::ShareHeightEqually()
{
    // For a height of 602 each row asks for 200; QSplitter spreads the remainder itself.
    const int each = m_wndSplitter->height() / 3;
    m_wndSplitter->setSizes({each, each, each});
}

void CTraceChildFrame::OnFrameGoing()
{
    // The area the frame covered is drawn again before the slow part.
    if (QMdiArea* area = mdiArea())
        area->viewport()->repaint();
    m_idleAnalysis.stop();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursor = true;
}

}  // namespace tovik::views
