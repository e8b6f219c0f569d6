#pragma once
// The analysis of one trace that the calls and the problems windows of a document share. Whichever
// window refreshes first feeds it the records the buffer gained (each record is taken once, by one
// analysis, however many windows show it); grew() then tells every window's model.
//
// It is always fed from the same buffer, the one of its document.

#include "analysis/TraceAnalysis.h"

#include <QObject>

#include <vector>

namespace tovik::trace {
class CTraceBuffer;
}

namespace tovik::views {

class SharedTraceAnalysis : public QObject {
    Q_OBJECT

public:
    explicit SharedTraceAnalysis(std::vector<analysis::ConfiguredTerminal> terminals = {});

    const analysis::TraceAnalysis& Analysis() const { return m_analysis; }
    // Takes the records buffer gained since the last call; grew() when there were any.
    void Follow(const trace::CTraceBuffer& buffer);

signals:
    void grew();

private:
    analysis::TraceAnalysis m_analysis;
};

}  // namespace tovik::views
