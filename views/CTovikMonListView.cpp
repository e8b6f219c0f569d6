#include "views/CTovikMonListView.h"

#include "docview/Document.h"
#include "views/TraceDocumentAccess.h"
#include "views/TraceRowDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovik::views {
namespace {

// Updates that do not concern the list.
constexpr docview::UpdateHint kIgnoredHints = 0x01 | 0x02 | 0x08 | docview::kHintTreeSelection | 0x400;

// The digits of an 8-point dialog font are 6 pixels wide.
constexpr double kNominalDigitWidth = 6.0;

}  // namespace

int CTovikMonListView::ScaledColumnWidth(int nominal, const QFontMetrics& metrics)
{
    const double digit = metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
    const double scale = std::max(1.0, digit / kNominalDigitWidth);
    return static_cast<int>(std::ceil(nominal * scale));
}

CTovikMonListView::CTovikMonListView(QWidget* parent)
    : QTableView(parent),
      m_model(new TraceListModel([this]() -> const trace::CTraceBuffer* { return TraceBufferOf(*this); }, this)),
      m_shown(new TraceFilterModel(*m_model, this)),
      m_delegate(new TraceRowDelegate([this] { return IsActiveViewOfFrame(); }, this))
{
    setModel(m_shown);
    setItemDelegate(m_delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen whole: Tab goes on to the tree, not from cell to cell.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::Box);

    // Every row is as high as the others, so a million of them cost nothing to lay out.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 2);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignCenter);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    for (std::size_t i = 0; i < kListColumns.size(); ++i)
        columns->resizeSection(static_cast<int>(i), ScaledColumnWidth(kListColumns[i].width, fontMetrics()));
    columns->setStretchLastSection(true);

    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kRowFlushMilliseconds);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { FlushRows(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) {
                if (!selected.isEmpty() && !m_selectingRecords)
                    OnRowSelected(selected.indexes().front().row());
                UpdateFollowing();
            });
}

CTovikMonListView::~CTovikMonListView()
{
    // First of all: the reader must have let go of this view before any of it goes.
    ReleaseTraceTarget(*this);
    m_flushTimer.stop();
}

bool CTovikMonListView::IsActiveViewOfFrame() const
{
    const docview::Frame* frame = GetFrame();
    return frame && frame->GetActiveView() == this;
}

void CTovikMonListView::OnInitialUpdate()
{
    docview::View::OnInitialUpdate();
    OfferTraceTarget(*this, *this);
}

void CTovikMonListView::OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue value)
{
    if (hint & kIgnoredHints)
        return;
    if (hint & docview::kHintRecordAppended) {
        if (value >= 0 && value < std::numeric_limits<int>::max())
            m_pendingRows = std::max(m_pendingRows, static_cast<int>(value) + 1);
        if (!m_flushTimer.isActive())
            m_flushTimer.start();
        return;
    }
    if (hint == docview::kHintFirstFill) {
        // Every record gets its row. Rows already there stay: a row is its record's index, so a
        // second fill only adds the rows that are missing.
        if (const trace::CTraceBuffer* buffer = TraceBufferOf(*this))
            m_pendingRows = std::max(m_pendingRows, buffer->GetRecordCount());
    }
    FlushRows();
    ShowRecord(value);
}

void CTovikMonListView::FlushRows()
{
    m_flushTimer.stop();
    if (m_pendingRows <= m_model->rowCount())
        return;
    m_model->GrowTo(m_pendingRows);
    // The scroll range follows the new rows now, not at the next layout, so the newest row can be
    // scrolled to.
    updateGeometries();
    if (m_following)
        ShowRow(m_shown->rowCount() - 1);
}

void CTovikMonListView::UpdateFollowing()
{
    int lastSelected = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        lastSelected = std::max(lastSelected, range.bottom());
    m_following = lastSelected < 0 || lastSelected == m_shown->rowCount() - 1;
}

bool CTovikMonListView::LastRowInSight() const
{
    const int last = m_shown->rowCount() - 1;
    if (last < 0)
        return true;
    const int top = rowViewportPosition(last);
    return top >= 0 && top < viewport()->height();
}

void CTovikMonListView::ShowRow(int row)
{
    if (row < 0 || row >= m_shown->rowCount())
        return;
    QScrollBar* horizontal = horizontalScrollBar();
    const int across = horizontal->value();
    scrollTo(m_shown->index(row, 0), QAbstractItemView::EnsureVisible);
    horizontal->setValue(across);
}

void CTovikMonListView::ShowRecord(docview::HintValue record)
{
    if (record >= 0 && record < std::numeric_limits<int>::max())
        ShowRow(m_shown->RowOfRecord(static_cast<int>(record)));
}

void CTovikMonListView::keyboardSearch(const QString& search)
{
    if (search.isEmpty() || m_shown->rowCount() == 0)
        return;
    const bool goesOn = m_sinceLastKey.isValid() && m_sinceLastKey.elapsed() < QApplication::keyboardInputInterval();
    m_sinceLastKey.start();
    m_typed = goesOn ? m_typed + search : search;
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    // A new search starts below the current row; one that goes on may stay on it.
    int start = current.isValid() ? current.row() + (goesOn ? 0 : 1) : 0;
    if (start >= m_shown->rowCount())
        start = 0;
    const QModelIndexList found = m_shown->match(m_shown->index(start, column), kSearchTextRole, m_typed, 1,
                                                 Qt::MatchStartsWith | Qt::MatchWrap);
    if (!found.isEmpty())
        setCurrentIndex(found.front());
}

void CTovikMonListView::OnRowSelected(int row)
{
    SendSelection(m_shown->RecordOfRow(row));
}

void CTovikMonListView::SendSelection(int record)
{
    if (docview::Document* document = GetDocument())
        document->UpdateAllViews(this, docview::kHintListSelection, record);
}

int CTovikMonListView::SelectRecordRows(const std::vector<int>& records)
{
    const int last = m_shown->columnCount() - 1;
    QItemSelection selection;
    int first = -1;
    for (int record : records) {
        const int row = m_shown->RowOfRecord(record);
        if (row < 0)
            continue;
        if (first < 0)
            first = record;
        selection.select(m_shown->index(row, 0), m_shown->index(row, last));
    }
    if (first < 0)
        return -1;
    // One update for the first record, not one per changed row: the caller sends it.
    m_selectingRecords = true;
    selectionModel()->setCurrentIndex(m_shown->index(m_shown->RowOfRecord(first), 0), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_selectingRecords = false;
    return first;
}

void CTovikMonListView::SelectRecords(const QList<int>& records)
{
    // Records the buffer has may still wait for their rows.
    FlushRows();
    const int first = SelectRecordRows(std::vector<int>(records.begin(), records.end()));
    if (first < 0)
        return;
    ShowRecord(first);
    SendSelection(first);
}

bool CTovikMonListView::HidesAnyOf(const QList<int>& records) const
{
    if (!m_shown->IsFiltering())
        return false;
    return std::any_of(records.begin(), records.end(), [this](int record) {
        return record >= 0 && record < m_model->rowCount() && m_shown->RowOfRecord(record) < 0;
    });
}

void CTovikMonListView::ApplyFilter(analysis::TraceFilter filter)
{
    FlushRows();
    // The records selected now, the current one first.
    std::vector<int> selected;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            selected.push_back(m_shown->RecordOfRow(row));
    }
    std::sort(selected.begin(), selected.end());
    const int shownRecord = m_shown->RecordOfRow(currentIndex().row());
    const auto current = std::find(selected.begin(), selected.end(), shownRecord);
    if (current != selected.end())
        std::rotate(selected.begin(), current, current + 1);
    const bool atEnd = LastRowInSight();

    m_shown->SetFilter(std::move(filter));
    // The other views go on showing the record they show while it is still selected; when only
    // others of the selected records show, the first of them is shown instead.
    const int first = SelectRecordRows(selected);
    if (first >= 0 && first != shownRecord)
        SendSelection(first);
    UpdateFollowing();
    if (first >= 0)
        ShowRecord(first);
    else if (atEnd)
        ShowRow(m_shown->rowCount() - 1);
    else
        scrollToTop();
}

void CTovikMonListView::PostTraceRecord(trace::TraceRecordHandOff handOff)
{
    m_handOffs.PostTraceRecord(std::move(handOff));
    ScheduleDrain();
}

void CTovikMonListView::ScheduleDrain()
{
    if (!m_drainScheduled.exchange(true))
        QMetaObject::invokeMethod(this, "DrainHandOffs", Qt::QueuedConnection);
}

void CTovikMonListView::DrainHandOffs()
{
    // A record posted from now on schedules another drain, whichever of the two takes it.
    m_drainScheduled = false;
    const auto receive = LiveRecordReceiverOf(*this);
    if (!receive) {
        // The reader waits for these until it is stopped, and hands them over again then.
        m_handOffs.DiscardPending();
        return;
    }
    const auto end = std::chrono::steady_clock::now() + kDrainBudget;
    while (m_handOffs.RunPending(receive) > 0 && std::chrono::steady_clock::now() < end) {
        if (!m_handOffs.WaitForPost(kNextRecordWait))
            break;
    }
    if (m_handOffs.QueuedCount() > 0)
        ScheduleDrain();
}

}  // namespace tovik::views
