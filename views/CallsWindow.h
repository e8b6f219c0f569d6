#pragma once
// The calls of a trace: the table of calls above, the ladder picture of the selected call below
// (terminal left, network right, one arrow per message), with the layer-2 frames on request and
// the picture saved as SVG or PNG. The window follows its trace: Refresh takes what the buffer
// gained, and a running window refreshes itself on a short timer.

#include "views/CallsModel.h"

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QSvgWidget;
class QTableView;
class QTimer;

namespace tovik::views {

class CallsWindow : public QWidget {
    Q_OBJECT
public:
    using BufferSource = std::function<const trace::CTraceBuffer*()>;

    CallsWindow(BufferSource source, std::vector<analysis::ConfiguredTerminal> terminals, QWidget* parent = nullptr);

    // Takes the records the trace gained; the selected call's ladder is drawn again.
    void Refresh();
    // Refreshes every interval milliseconds from now on.
    void Follow(int intervalMs);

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

private:
    void DrawLadder();

    BufferSource m_source;
    CallsModel* m_model;
    QTableView* m_table;
    QSvgWidget* m_ladder;
    QCheckBox* m_frames;
    QTimer* m_timer;
    std::string m_picture;
};

}  // namespace tovik::views
