#pragma once
// The statistics form: the second view of an adapter document, in a maximised window of its own.
// It shows the line block and the two link blocks of statistics (28 fields), reads them every
// 5000 ms while the document's update flag is set, and has a Reset button that zeroes the
// adapter's counters. Opening it zeroes them too, starts the timer and reads twice.
//
// A failed request stops the updates: the timer is killed and the flag cleared before its text
// is shown, and a tick never starts a request while another request of the document is waiting
// (its time-out box, or any other box, runs an event loop in which ticks arrive). The form
// takes no notice of the document's update hints: it shows only what its own reads give.

#include "docview/View.h"

#include <QPointer>
#include <QWidget>

#include <string>
#include <string_view>

class QLabel;
class QPushButton;

namespace tovik::connection {
class CTovikMonDoc;
}

namespace tovik::app {

class CMainFrame;

class CStatsForm : public QWidget, public docview::View {
    Q_OBJECT

public:
    explicit CStatsForm(CMainFrame& mainFrame, QWidget* parent = nullptr);
    ~CStatsForm() override;

    void UpdateStatistics();
    void OnReset();
    // Kills the timer, clears the document's update flag, then shows text unless it is empty.
    void StopUpdates(std::string_view text);

    // docview::View
    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;
    void OnInitialUpdate() override;

    bool IsTimerRunning() const { return m_nTimer != 0; }
    // The value label of a field, by control id (1012 to 1039), or null.
    QLabel* Field(int controlId) const;
    QPushButton* ResetButton() const { return m_reset; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    connection::CTovikMonDoc* Document() const;
    void BuildLayout();

    QPointer<CMainFrame> m_mainFrame;
    // The 28 value labels in the order of the texts, line first.
    QList<QLabel*> m_fields;
    QPushButton* m_reset = nullptr;
    int m_nTimer = 0;
};

}  // namespace tovik::app
