#pragma once
// The calls of a trace: the table of calls above, the ladder picture of the selected call below
// (terminal left, network right, one arrow per message), with the layer-2 frames on request and
// the picture saved as SVG or PNG. The window follows its trace (AnalysisWindow); the ladder is
// drawn again when the selected call gained records.

#include "views/AnalysisWindow.h"
#include "views/CallsModel.h"

#include <cstddef>
#include <string>

class QCheckBox;
class QSvgWidget;
class QTableView;

namespace tovik::views {

class CallsWindow : public AnalysisWindow {
    Q_OBJECT
public:
    explicit CallsWindow(std::shared_ptr<SharedTraceAnalysis> analysis, BufferSource source = {},
                         QWidget* parent = nullptr);

    void SelectCall(int call);
    int SelectedCall() const;
    // The selected call's ladder as SVG text, and saved as SVG or PNG; false when there is no
    // call selected or the file cannot be written.
    std::string LadderPicture() const;
    bool SaveLadderSvg(const QString& path) const;
    bool SaveLadderPng(const QString& path) const;

    const CallsModel& Model() const { return *m_model; }
    QTableView* Table() const { return m_table; }

signals:
    // The records of the call chosen in the table, for the trace window to select.
    void callChosen(int call, QList<int> records);
    // A call's row was double-clicked (or Enter pressed on it): the trace window is wanted.
    void callActivated(int call, QList<int> records);

private:
    void DrawLadder();
    QList<int> RecordsOf(int call) const;

    CallsModel* m_model;
    QTableView* m_table;
    QSvgWidget* m_ladder;
    QCheckBox* m_frames;
    std::string m_picture;
    std::size_t m_drawnRecords = 0;  // the records of the selected call when its ladder was drawn
};

}  // namespace tovik::views
