#pragma once
// The problems found in a trace, one row each; double-clicking one (or Enter on it) asks for its
// record to be selected in the trace window. The window follows its trace (AnalysisWindow).

#include "views/AnalysisWindow.h"
#include "views/ProblemsModel.h"

class QTableView;

namespace tovik::views {

class ProblemsWindow : public AnalysisWindow {
    Q_OBJECT
public:
    explicit ProblemsWindow(std::shared_ptr<SharedTraceAnalysis> analysis, BufferSource source = {},
                            QWidget* parent = nullptr);

    const ProblemsModel& Model() const { return *m_model; }
    QTableView* Table() const { return m_table; }

signals:
    void recordChosen(int record);

private:
    ProblemsModel* m_model;
    QTableView* m_table;
};

}  // namespace tovik::views
