// The decode tree: what it shows of a record, and the expanded and selected labels it carries from
// record to record.

#include "tests/views/ViewsTestSupport.h"

#include "tracefile/TraceFormat.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

using views::CTovikMonTreeView;

// SETUP from the network: bearer capability, channel identification, calling party number.
const Bytes kSetupFrame{0x02, 0x81, 0x00, 0x02, 0x08, 0x01, 0x05, 0x05, 0x04, 0x02, 0x88,
                        0x90, 0x18, 0x01, 0x89, 0x6C, 0x03, 0xA1, 0x31, 0x32};
// The same kind of frame as the RR in the list's tests. It carries no layer 3 elements, so its
// record leaves that part of the tree empty.
const Bytes kReceiverReady{0x02, 0x81, 0x01, 0x01};

// The texts of the direct children in order; items further down are not included.
QStringList ChildTexts(const QTreeWidgetItem& item)
{
    QStringList texts;
    for (int i = 0; i < item.childCount(); ++i)
        texts << item.child(i)->text(0);
    return texts;
}

// Finds the nth item, counted from 0, whose text begins with start. The count goes down only on a
// match, because the second half of the condition is not evaluated otherwise. Gives null when
// there are too few matches.
QTreeWidgetItem* FindItem(CTovikMonTreeView& tree, const QString& start, int nth = 0)
{
    for (QTreeWidgetItem* item : tree.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
        if (item->text(0).startsWith(start) && nth-- == 0)
            return item;
    return nullptr;
}

// The log has the RR frame in row 0, the SETUP in row 1 and the hex record in row 2. Window and
// probe are built before the constructor's body runs, so the probe can be added there and sees
// each update a test causes.
class TreeView : public ::testing::Test {
protected:
    TreeView()
        : window(LogFile({FrameRecord(0x01, kReceiverReady, {.sequence = 1}), FrameRecord(0x01, kSetupFrame, {.sequence = 2}),
                          TextRecord(tracefile::kRecordHex, Bytes{0x41, 0x42}, {.sequence = 3})}))
    {
        window.Doc().AddView(probe, nullptr);
    }
    CTovikMonTreeView& Tree() { return *window.Frame().TreeView(); }
    // Selects through the list, so the tree is filled by the document's update, just as when a
    // user picks a row.
    void SelectRow(int row)
    {
        window.Frame().ListView()->selectRow(row);
        ProcessEvents();
    }
    std::vector<docview::HintValue> TreeSelections() const { return probe.Values(docview::kHintTreeSelection); }

    LogWindow window;
    HintProbe probe;
};

TEST_F(TreeView, ASetupShowsItsRecordAndItsThreeElements)
{
    EXPECT_EQ(Tree().topLevelItemCount(), 0) << "empty until a row is selected";
    SelectRow(1);
    // The three top items are Frame, Layer 2 and Layer 3, in this order for each record; the tests
    // reach them by position.
    ASSERT_EQ(Tree().topLevelItemCount(), 3);
    EXPECT_EQ(ChildTexts(*Tree().topLevelItem(0)), (QStringList{"Seq: 002", "Time:   10:20:30:00", "B:  0", "LN:  1"}));
    EXPECT_EQ(ChildTexts(*Tree().topLevelItem(1)),
              (QStringList{"Source: NT", "Address: 00-064-C", "FTYP: I", "P: 0", "NS: 000", "NR: 001", "CRV: O00005",
                           "Message: SETUP"}));
    QTreeWidgetItem& layer3 = *Tree().topLevelItem(2);
    EXPECT_EQ(layer3.text(0), "Layer 3");
    EXPECT_EQ(ChildTexts(layer3), (QStringList{"1- BEARER CAPABIL ", "2- CHANNEL ID     ", "3- CALLING NUMBER "}));
    for (int k = 0; k < layer3.childCount(); ++k)
        EXPECT_EQ(layer3.child(k)->childCount(), 5);
    // Index is the element's place in the frame counted from 0: eight bytes come before 0x04. The
    // next byte is its length, 02.
    EXPECT_EQ(ChildTexts(*layer3.child(0)), (QStringList{"Index: 0008", "#: 04", "Ln: 02", "Name: BEARER CAPABIL ",
                                                         "Mnemonic: UNRESTRICTED DIGITAL 64K"}));
    // Record 1 is selected, yet the tree sends 0, because no label had been selected before.
    EXPECT_EQ(TreeSelections(), std::vector<docview::HintValue>{0}) << "one tree selection, none remembered";
}

TEST_F(TreeView, AHexRecordHasEmptyLayerTwoTextsAndNoElements)
{
    SelectRow(2);
    EXPECT_EQ(ChildTexts(*Tree().topLevelItem(0)), (QStringList{"Seq: 003", "Time:   10:20:30:00", "B:  0", "LN:  1"}));
    // Layer 2 texts without a value stay in the tree as bare labels, so the message keeps its
    // position as the eighth child.
    EXPECT_EQ(ChildTexts(*Tree().topLevelItem(1)),
              (QStringList{"Source: ", "Address: ", "FTYP: ", "P: ", "NS: ", "NR: ", "CRV: ", "Message: "}));
    EXPECT_EQ(Tree().topLevelItem(2)->childCount(), 0);
}

TEST_F(TreeView, ExpandedAndSelectedLabelsFollowFromRecordToRecord)
{
    SelectRow(0);
    Tree().topLevelItem(0)->setExpanded(true);
    QTreeWidgetItem* time = FindItem(Tree(), "Time: ");
    // Selects the time by hand; from here on the tree has to remember the label and not this item,
    // which the next record replaces.
    Tree().setCurrentItem(time);
    EXPECT_EQ(TreeSelections().back(), 0) << "a child item's data";

    // Counted before the next record, so that one update can be told from several: clearing and
    // refilling the tree must not send extra ones.
    const std::size_t before = TreeSelections().size();
    SelectRow(1);
    EXPECT_TRUE(Tree().topLevelItem(0)->isExpanded()) << "Frame stays expanded";
    EXPECT_FALSE(Tree().topLevelItem(1)->isExpanded());
    ASSERT_NE(Tree().currentItem(), nullptr);
    // The label is found again by its key, Time, in items newly built for record 1, so the pointer
    // taken above is not used any more.
    EXPECT_EQ(Tree().currentItem()->text(0), "Time:   10:20:30:00");
    EXPECT_TRUE(Tree().currentItem()->isSelected());
    EXPECT_EQ(TreeSelections().size(), before + 1) << "exactly one tree selection after the rebuild";
    // The current record is now 1, so this 0 cannot be a record index: it is what a child item
    // sends.
    EXPECT_EQ(TreeSelections().back(), 0);

    // A top item's data is the record index.
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, Tree().visualItemRect(Tree().topLevelItem(1)).center());
    EXPECT_EQ(Tree().currentItem(), Tree().topLevelItem(1));
    EXPECT_EQ(TreeSelections().back(), 1);
    SelectRow(0);
    EXPECT_EQ(Tree().currentItem()->text(0), "Layer 2") << "the label is selected again, not the time";
    EXPECT_EQ(TreeSelections().back(), 0) << "record 0's Layer 2";
}

// Remembered labels must survive a record that lacks them: the RR frame between two visits to the
// SETUP must not wipe what was expanded and selected in Layer 3.
TEST_F(TreeView, ALabelAbsentFromARecordKeepsItsStateForLaterRecords)
{
    SelectRow(1);
    QTreeWidgetItem& layer3 = *Tree().topLevelItem(2);
    layer3.setExpanded(true);
    // This label has no colon, so its whole text, number included, is the key and tells it from
    // the other two elements.
    layer3.child(1)->setExpanded(true);
    // All three elements have an item with the key Name, so the key alone does not say which was
    // meant; the last one is chosen and is expected back below.
    Tree().setCurrentItem(layer3.child(2)->child(3));  // the last "Name: " in pre-order

    SelectRow(0);  // a frame without elements: nothing named, nothing selected
    EXPECT_EQ(Tree().currentItem(), nullptr);
    // An update goes out although nothing could be selected, with the value 0.
    EXPECT_EQ(TreeSelections().back(), 0);

    SelectRow(1);
    QTreeWidgetItem& rebuilt = *Tree().topLevelItem(2);
    EXPECT_TRUE(rebuilt.isExpanded());
    EXPECT_TRUE(rebuilt.child(1)->isExpanded());
    // The selection is back after two rebuilds, although the tree had no current item in between.
    EXPECT_EQ(Tree().currentItem(), rebuilt.child(2)->child(3));
}

TEST_F(TreeView, NewRecordsAndOtherUpdatesLeaveTheTreeAlone)
{
    SelectRow(1);
    Tree().topLevelItem(1)->setExpanded(true);
    const std::size_t before = TreeSelections().size();
    // The value 0 names the RR record, so a tree that took one of these updates as a selection
    // would lose its SETUP message.
    for (docview::UpdateHint hint : {docview::kHintRecordAppended, docview::kHintTraceRestarted, docview::kHintFirstFill})
        window.Doc().UpdateAllViews(nullptr, hint, 0);
    EXPECT_EQ(ChildTexts(*Tree().topLevelItem(1)).back(), "Message: SETUP");
    EXPECT_TRUE(Tree().topLevelItem(1)->isExpanded());
    // Expanded labels are restored by a rebuild and so would not give one away, but each rebuild
    // sends a tree selection. The unchanged count shows that none took place.
    EXPECT_EQ(TreeSelections().size(), before);
}

// The key is the part of a label that stays the same while the value after it changes from record
// to record, which is how state is carried over.
TEST(TreeLabel, KeyIsTheTextUpToTheFirstColon)
{
    EXPECT_EQ(CTovikMonTreeView::LabelKey("Index: 0008"), "Index");
    // Cut at the first colon, not the last: the time's own colons belong to the value.
    EXPECT_EQ(CTovikMonTreeView::LabelKey("Time:   10:20:30:00"), "Time");
    EXPECT_EQ(CTovikMonTreeView::LabelKey("Layer 2"), "Layer 2");
    // Without a colon the whole text is the key, and its trailing space is kept.
    EXPECT_EQ(CTovikMonTreeView::LabelKey("1- BEARER CAPABIL "), "1- BEARER CAPABIL ");
}

}  // namespace
}  // namespace tovik::test
