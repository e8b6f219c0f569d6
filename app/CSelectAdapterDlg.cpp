/*
 * Offers a list of adapter names and yields the chosen position. Choose runs the dialog modally;
 * OK and a double click both pass through accept, which stores the row in m_nChosen before the
 * dialog closes.
 */
#include "app/CSelectAdapterDlg.h"

#include "app/AppStrings.h"
#include "app/QtText.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>

namespace tovik::app {
namespace {

constexpr std::string_view kInactiveSuffix = " - Inactive";

}  // namespace

CSelectAdapterDlg::CSelectAdapterDlg(const std::vector<std::string>& names, const std::array<int, 8>& inUse,
                                     QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(Latin1(kSelectAdapterCaption));
    m_list->setObjectName(QStringLiteral("list1002"));
    // Keeps the rows in the order of names, so that a row number is also an index into that
    // vector.
    m_list->setSortingEnabled(false);
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::string entry = names[index];
        // Names beyond the eight flags count as inactive: a ninth name, index 8, gets the suffix
        // without inUse being read. Such entries can still be chosen.
        if (index >= inUse.size() || inUse[index] == 0)
            entry += kInactiveSuffix;
        m_list->addItem(Latin1(entry));
    }
    // Measured after the entries are in, so the longest one fits.
    m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 24);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelectAdapterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSelectAdapterDlg::accept);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

void CSelectAdapterDlg::accept()
{
    // Without a selection there is nothing to open: the dialog stays.
    const int row = m_list->currentRow();
    // Both tests are needed, as a list can have a current row that is not selected.
    if (row < 0 || m_list->selectedItems().isEmpty())
        return;
    m_nChosen = row;
    QDialog::accept();
}

std::optional<int> CSelectAdapterDlg::Choose()
{
    // Cancelling gives no value, so callers can tell it from row 0.
    if (exec() != QDialog::Accepted || m_nChosen < 0)
        return std::nullopt;
    return m_nChosen;
}

}  // namespace tovik::app
