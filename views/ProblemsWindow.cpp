/*
 * Builds the table of problems over the trace's shared analysis and turns an activated row into a
 * record number that recordChosen carries out.
 */
#include "views/ProblemsWindow.h"

#include <QTableView>
#include <QVBoxLayout>

namespace tovik::views {
namespace {

constexpr char kWindowTitle[] = "Problems";

}  // namespace

// analysis is passed to the base without a move because the model's initializer needs it again;
// source can be moved, since the model reaches the buffer through Buffer().
ProblemsWindow::ProblemsWindow(std::shared_ptr<SharedTraceAnalysis> analysis, BufferSource source, QWidget* parent)
    : AnalysisWindow(analysis, std::move(source), parent),
      m_model(new ProblemsModel(analysis, [this] { return Buffer(); }, this)),
      m_table(new QTableView(this))
{
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    m_table->setModel(m_model);
    SetUpTable(*m_table);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    connect(m_table, &QTableView::activated, this, [this](const QModelIndex& index) {
        const int record = m_model->RecordOfRow(index.row());
        if (record >= 0)
            emit recordChosen(record);
    });
    Refresh();
}

}  // namespace tovik::views
