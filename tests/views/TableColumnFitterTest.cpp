// The column fitter over a large table: the rows on screen are measured before the others.

#include "views/TableColumnFitter.h"

#include "tests/views/ViewsTestSupport.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace tovik::views {
namespace {

constexpr int kRows = 10000;
constexpr int kWideAbove = 5000;  // a wide text in column 0, between the top and the rows scrolled to
constexpr int kWideBelow = 9000;  // a wide text in column 1, on screen after the scroll

QString WideText(QChar letter) { return QString(60, letter); }

// A scroll to rows far down gets them measured in the next pass, before the rows above them: the
// column fits the wide text there while the wide text above, still waiting, does not fit its own.
TEST(TableColumnFitterTest, ThePassAfterAScrollMeasuresTheRowsOnScreenFirst)
{
    QStandardItemModel model(1, 2);
    model.setItem(0, 0, new QStandardItem("first"));
    model.setItem(0, 1, new QStandardItem("row"));
    QTableView table;
    table.setModel(&model);
    table.resize(400, 300);
    table.show();
    auto* fitter = new TableColumnFitter(table);
    ASSERT_FALSE(fitter->IsFitPending()) << "the first row was measured at once";

    for (int row = 1; row < kRows; ++row)
        model.appendRow({new QStandardItem(row == kWideAbove ? WideText('m') : QString::number(row)),
                         new QStandardItem(row == kWideBelow ? WideText('w') : QString("short"))});
    ASSERT_TRUE(fitter->IsFitPending());
    const int wideAbove = table.sizeHintForIndex(model.index(kWideAbove, 0)).width();
    const int wideBelow = table.sizeHintForIndex(model.index(kWideBelow, 1)).width();
    ASSERT_GT(wideAbove, table.horizontalHeader()->sectionSize(0));
    ASSERT_GT(wideBelow, table.horizontalHeader()->sectionSize(1));

    test::ProcessEvents();  // the table lays out its new rows
    table.scrollTo(model.index(kWideBelow, 0), QAbstractItemView::PositionAtCenter);
    ASSERT_TRUE(table.viewport()->rect().contains(table.visualRect(model.index(kWideBelow, 0))));
    fitter->FitPendingRows();
    EXPECT_GE(table.horizontalHeader()->sectionSize(1), wideBelow);
    EXPECT_LT(table.horizontalHeader()->sectionSize(0), wideAbove) << "the rows above are not measured yet";
    EXPECT_TRUE(fitter->IsFitPending());
    test::SaveScreenshot(table, "fitted-after-scroll.png");

    // The rest follow in order, the rows measured already not again.
    ASSERT_TRUE(test::WaitFor([&] { return !fitter->IsFitPending(); }));
    EXPECT_GE(table.horizontalHeader()->sectionSize(0), wideAbove);
}

}  // namespace
}  // namespace tovik::views
