/*
 * Lays out the status texts on three tab pages. Each page keeps its texts in public strings that
 * the owner fills; nothing appears until UpdateData copies them into the labels. The base page
 * builds the rows and hands out the value labels by position, so the order of a page's rows and
 * the indexes in its UpdateData belong together.
 */
#include "app/CStatusSheet.h"

#include "app/QtText.h"

#include <QFormLayout>
#include <QLabel>

namespace tovik::app {
namespace {

constexpr const char* kLineTab = "Line";
constexpr const char* kLink1Tab = "Link 1";
constexpr const char* kLink2Tab = "Link 2";
constexpr const char* kLayer2Label = "Layer 2 State:";
constexpr const char* kLayer3Label = "Layer 3 State:";
constexpr int kValueMinimumWidth = 190;

}  // namespace

CStatusPage::CStatusPage(std::initializer_list<Row> rows, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignLeft);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    for (const Row& row : rows) {
        // The placeholder stays visible until the first UpdateData replaces it.
        auto* value = new QLabel(QString::fromLatin1(row.placeholder), this);
        value->setObjectName(QStringLiteral("value%1").arg(row.controlId));
        value->setMinimumWidth(kValueMinimumWidth);
        layout->addRow(QString::fromLatin1(row.label), value);
        m_values.push_back(value);
    }
}

// The row order fixes the indexes used below: 0 status, 1 receiving, 2 transmitting.
CLinePage::CLinePage(QWidget* parent)
    : CStatusPage({{"Status:", 1002, "Line Status"},
                   {"Receiving Signal:", 1003, "Rcv Signal"},
                   {"Transmitting Signal:", 1004, "Tran Signal"}},
                  parent)
{
}

void CLinePage::UpdateData()
{
    Value(0)->setText(Latin1(m_strLineStatus));
    Value(1)->setText(Latin1(m_strReceivingSignal));
    Value(2)->setText(Latin1(m_strTransmittingSignal));
}

CLinkPage::CLinkPage(int layer2Id, int layer3Id, QWidget* parent)
    : CStatusPage({{kLayer2Label, layer2Id, ""}, {kLayer3Label, layer3Id, ""}}, parent)
{
}

void CLinkPage::UpdateData()
{
    Value(0)->setText(Latin1(m_strLayer2State));
    Value(1)->setText(Latin1(m_strLayer3State));
}

CLink1Page::CLink1Page(QWidget* parent) : CLinkPage(1010, 1011, parent) {}

// Link 2 has the lower control ids, 1008 and 1009, so an id cannot be worked out from the link
// number.
CLink2Page::CLink2Page(QWidget* parent) : CLinkPage(1008, 1009, parent) {}

// addTab gives each page a parent inside the tab widget. As members, the pages are destroyed
// before the QTabWidget base, and each leaves its parent as it goes, so none is deleted twice.
CStatusSheet::CStatusSheet(QWidget* parent) : QTabWidget(parent)
{
    // The pages are members: the tabs must not delete them.
    addTab(&m_linePage, QString::fromLatin1(kLineTab));
    addTab(&m_link1Page, QString::fromLatin1(kLink1Tab));
    addTab(&m_link2Page, QString::fromLatin1(kLink2Tab));
    setCurrentIndex(0);
}

void CStatusSheet::UpdateData()
{
    m_linePage.UpdateData();
    m_link1Page.UpdateData();
    m_link2Page.UpdateData();
}

}  // namespace tovik::app
