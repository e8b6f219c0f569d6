#pragma once
// The problems found in a trace, one row each; double-clicking one asks for its record to be
// selected in the trace window. The window follows its trace like the calls window.

#include "views/ProblemsModel.h"

#include <QWidget>

#include <functional>

class QTableView;
class QTimer;

namespace tovik::views {

class ProblemsWindow : public QWidget {
    Q_OBJECT
public:
    using BufferSource = std::function<const trace::CTraceBuffer*()>;

    explicit ProblemsWindow(BufferSource source, QWidget* parent = nullptr);

    void Refresh();
    void Follow(int intervalMs);

    const ProblemsModel& Model() const { return *m_model; }
    QTableView* Table() const { return m_table; }

signals:
    void recordChosen(int record);

private:
    BufferSource m_source;
    ProblemsModel* m_model;
    QTableView* m_table;
    QTimer* m_timer;
};

}  // namespace tovik::views
