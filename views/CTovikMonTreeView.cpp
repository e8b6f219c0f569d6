/*
 * Turns one trace record into a tree of labelled texts and keeps the user's place in it from
 * record to record. A list selection leads to Rebuild, which saves the old items' states under
 * their label keys, clears the tree, fills it from the trace buffer and applies the saved states
 * to the new items. That order matters, because the states live in the items until SaveStates
 * copies them to m_labelStates. Both Rebuild and a change of the current item by the user end in a
 * tree-selection update to the document's views.
 */
#include "views/CTovikMonTreeView.h"

#include "docview/Document.h"
#include "platform/TextFormat.h"
#include "trace/CDecodedElement.h"
#include "views/TraceDocumentAccess.h"

#include <QHeaderView>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace tovik::views {
namespace {

constexpr int kItemDataRole = Qt::UserRole;

// The labels of the tree's items.
constexpr std::string_view kFrameLabel = "Frame";
constexpr std::string_view kLayer2Label = "Layer 2";
constexpr std::string_view kLayer3Label = "Layer 3";
constexpr std::string_view kSeqLabel = "Seq: ";
constexpr std::string_view kTimeLabel = "Time: ";
constexpr std::string_view kBChannelLabel = "B: ";
constexpr std::string_view kLineLabel = "LN: ";
constexpr std::string_view kSourceLabel = "Source: ";
constexpr std::string_view kAddressLabel = "Address: ";
constexpr std::string_view kFrameTypeLabel = "FTYP: ";
constexpr std::string_view kPollFinalLabel = "P: ";
constexpr std::string_view kSendSeqLabel = "NS: ";
constexpr std::string_view kRecvSeqLabel = "NR: ";
constexpr std::string_view kCallRefLabel = "CRV: ";
constexpr std::string_view kMessageLabel = "Message: ";
constexpr std::string_view kElementTitleSeparator = "- ";
constexpr std::string_view kIndexLabel = "Index: ";
constexpr std::string_view kIdentifierLabel = "#: ";
constexpr std::string_view kLengthLabel = "Ln: ";
constexpr std::string_view kNameLabel = "Name: ";
constexpr std::string_view kMnemonicLabel = "Mnemonic: ";

// Latin-1 maps each byte to one character, so no byte value can fail to convert, and LabelKey can
// turn the text back into the same bytes. The length is passed along because a string_view need
// not end in a null.
QString FromBytes(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The parent takes ownership of the new item, so clear() in Rebuild deletes the whole branch and
// pointers to its items must not be kept beyond that.
QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, std::string_view label, std::string_view text = {})
{
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, FromBytes(label) + FromBytes(text));
    item->setData(0, kItemDataRole, qint64{0});
    return item;
}

QTreeWidgetItem* AddTopItem(QTreeWidget& tree, std::string_view label, int record)
{
    auto* item = new QTreeWidgetItem(&tree);
    item->setText(0, FromBytes(label));
    // Stored as a 64-bit number and read back with toLongLong when a selection is sent to the
    // other views.
    item->setData(0, kItemDataRole, qint64{record});
    return item;
}

// A message of several lines (a long ASCII text) on the one line of its item.
std::string OneLine(std::string text)
{
    // Trailing breaks are dropped, and each one inside becomes a blank of its own: "AB\r\nCD\r\n"
    // ends as "AB  CD" with two blanks.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

// Number 1 and the name "Cause " give "1- CAUSE ". Only the letters a to z are raised, so the
// result does not depend on the locale and other bytes pass unchanged.
std::string ElementTitle(int number, std::string_view name)
{
    std::string title = std::to_string(number);
    title += kElementTitleSeparator;
    // The name comes filled with blanks to its field's width, and stays so.
    for (char c : name)
        title += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return title;
}

// Every item, a parent before its children, collapsed branches included.
void VisitPreOrder(QTreeWidget& tree, const std::function<void(QTreeWidgetItem&)>& visit)
{
    // A std::function rather than a plain lambda, since the walk has to call itself. Child counts
    // are read as it goes, so visit may change an item's state but must not add or remove items.
    std::function<void(QTreeWidgetItem&)> walk = [&](QTreeWidgetItem& item) {
        visit(item);
        for (int i = 0; i < item.childCount(); ++i)
            walk(*item.child(i));
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(*tree.topLevelItem(i));
}

}  // namespace

CTovikMonTreeView::CTovikMonTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Qt then measures one row and uses its height for all of them, which is why a message has to
    // pass through OneLine first.
    setUniformRowHeights(true);
    setFrameShape(QFrame::Box);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });
}

std::string CTovikMonTreeView::LabelKey(const QString& text)
{
    // "Time:   09:05:03:07" gives "Time". Without a colon indexOf returns -1 and left(-1) returns
    // the whole text, so "Frame" and the numbered element titles are their own keys.
    const QString key = text.left(text.indexOf(QLatin1Char(':')));
    return key.toLatin1().toStdString();
}

void CTovikMonTreeView::OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue value)
{
    if (!(hint & docview::kHintListSelection))
        return;
    // A negative value, or one too large for int, becomes -1. The tree is rebuilt for that as
    // well, so the states are saved and the other views are told as usual.
    Rebuild(value >= 0 && value <= std::numeric_limits<int>::max() ? static_cast<int>(value) : -1);
}

void CTovikMonTreeView::Rebuild(int record)
{
    QTreeWidgetItem* remembered = nullptr;
    {
        // The tree's own selection signals are held back; the item widget still follows the
        // selection model, which must keep its signals for that.
        const QSignalBlocker blockTree(this);
        // Must come before clear(), which deletes the items whose states are read here.
        SaveStates();
        clear();
        BuildTree(record);
        remembered = RestoreStates();
        // The pointer refers to an item of the new tree, so it stays good for the update sent
        // below.
        if (remembered) {
            setCurrentItem(remembered);
        } else {
            clearSelection();
            setCurrentItem(nullptr);
        }
    }
    viewport()->update();
    // Sent after the block above, when the tree's signals work again. It goes out even if no
    // remembered item was found, with 0 as its value.
    if (docview::Document* document = GetDocument())
        document->UpdateAllViews(this, docview::kHintTreeSelection,
                                 remembered ? remembered->data(0, kItemDataRole).toLongLong() : 0);
}

void CTovikMonTreeView::SaveStates()
{
    VisitPreOrder(*this, [this](QTreeWidgetItem& item) {
        const QString text = item.text(0);
        // Labels missing from the present tree keep their entries, so an element that one record
        // lacks gets its state back when a later record has it. A branch the user has collapsed
        // overwrites its entry with false.
        if (!text.isEmpty())
            m_labelStates[LabelKey(text)] = SavedState{item.isExpanded(), item.isSelected()};
    });
}

void CTovikMonTreeView::BuildTree(int record)
{
    const trace::CTraceBuffer* buffer = TraceBufferOf(*this);
    // The tree then stays empty, RestoreStates finds nothing and Rebuild leaves no item current.
    if (!buffer)
        return;
    QTreeWidgetItem* frame = AddTopItem(*this, kFrameLabel, record);
    QTreeWidgetItem* layer2 = AddTopItem(*this, kLayer2Label, record);
    QTreeWidgetItem* layer3 = AddTopItem(*this, kLayer3Label, record);

    const int i = record;
    AddItem(frame, kSeqLabel, platform::FormatText("%03d", buffer->GetSequence(i)));
    // 9, 5, 3 and 7 give "09:05:03:07". The colons in the time do no harm to the label key, which
    // ends at the first one, after "Time".
    AddItem(frame, kTimeLabel,
            platform::FormatText("  %.2d:%.2d:%.2d:%.2d", buffer->GetHour(i), buffer->GetMinute(i), buffer->GetSecond(i),
                       buffer->GetHundredths(i)));
    AddItem(frame, kBChannelLabel, platform::FormatText("%2d", buffer->GetBChannel(i)));
    AddItem(frame, kLineLabel, platform::FormatText("%2d", buffer->GetLine(i)));

    AddItem(layer2, kSourceLabel, buffer->GetSource(i));
    AddItem(layer2, kAddressLabel, buffer->GetAddress(i));
    AddItem(layer2, kFrameTypeLabel, buffer->GetFrameType(i));
    AddItem(layer2, kPollFinalLabel, buffer->GetPollFinal(i));
    AddItem(layer2, kSendSeqLabel, buffer->GetSendSeq(i));
    AddItem(layer2, kRecvSeqLabel, buffer->GetRecvSeq(i));
    AddItem(layer2, kCallRefLabel, buffer->GetCallRef(i));
    AddItem(layer2, kMessageLabel, OneLine(buffer->GetMessage(i)));

    // The "Layer 3" item is already there, so a record without that layer shows it with no
    // children.
    if (!buffer->HasLayer3(i))
        return;
    const int elements = buffer->GetElementCount(i);
    for (int k = 0; k < elements; ++k) {
        const trace::CDecodedElement* element = buffer->GetElementAt(i, k);
        if (!element)
            continue;
        // The number is the element's position in the record, not a count of the items added: if
        // the second of three is null, the titles start with 1 and 3.
        QTreeWidgetItem* title = AddItem(layer3, ElementTitle(k + 1, element->NameView()));
        AddItem(title, kIndexLabel, element->IndexView());
        AddItem(title, kIdentifierLabel, element->IdentifierView());
        AddItem(title, kLengthLabel, element->LengthView());
        AddItem(title, kNameLabel, element->NameView());
        AddItem(title, kMnemonicLabel, element->MnemonicView());
    }
}

// Works on the finished tree, as setExpanded has an effect only on items that belong to one. New
// items start collapsed, so only the expanded state needs applying. If several items match a
// selected label, the last one in pre-order is returned.
QTreeWidgetItem* CTovikMonTreeView::RestoreStates()
{
    QTreeWidgetItem* remembered = nullptr;
    VisitPreOrder(*this, [this, &remembered](QTreeWidgetItem& item) {
        const auto saved = m_labelStates.find(LabelKey(item.text(0)));
        if (saved == m_labelStates.end())
            return;
        if (saved->second.expanded)
            item.setExpanded(true);
        if (saved->second.selected)
            remembered = &item;
    });
    return remembered;
}

void CTovikMonTreeView::OnCurrentItemChanged(QTreeWidgetItem* current)
{
    // Null means that no item is current any more, so there is no item data to send.
    if (!current)
        return;
    if (docview::Document* document = GetDocument())
        document->UpdateAllViews(this, docview::kHintTreeSelection, current->data(0, kItemDataRole).toLongLong());
}

}  // namespace tovik::views
