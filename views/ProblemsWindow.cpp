#include "views/ProblemsWindow.h"

#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tovik::views {
namespace {

constexpr char kWindowTitle[] = "Problems";

}  // namespace

ProblemsWindow::ProblemsWindow(BufferSource source, QWidget* parent)
    : QWidget(parent),
      m_source(std::move(source)),
      m_model(new ProblemsModel(this)),
      m_table(new QTableView(this)),
      m_timer(new QTimer(this))
{
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const int record = m_model->RecordOfRow(index.row());
        if (record >= 0)
            emit recordChosen(record);
    });
    connect(m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    Refresh();
}

void ProblemsWindow::Refresh()
{
    if (const trace::CTraceBuffer* buffer = m_source())
        m_model->Follow(*buffer);
}

void ProblemsWindow::Follow(int intervalMs)
{
    m_timer->start(intervalMs);
}

}  // namespace tovik::views
