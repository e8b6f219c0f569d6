/*
 * Wraps a list widget in a modal dialog and turns its current row into an optional index. OK and a
 * double click both accept; the row is read only after that.
 */
#include "app/ListChoiceDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovik::app {

ListChoiceDialog::ListChoiceDialog(const QString& caption, const QStringList& entries, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(caption);
    m_list->addItems(entries);
    // With the first row current, OK pressed at once answers 0. An empty list has no current row
    // (-1), so Choose returns nothing even after OK.
    if (!entries.isEmpty())
        m_list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list);
    buttons->setOrientation(Qt::Vertical);
    layout->addWidget(buttons);
}

std::optional<int> ListChoiceDialog::Choose()
{
    if (exec() != QDialog::Accepted || m_list->currentRow() < 0)
        return std::nullopt;
    return m_list->currentRow();
}

}  // namespace tovik::app
