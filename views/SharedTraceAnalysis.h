#pragma once
// The one analysis of a trace document's records: the calls and the problems windows show it and
// the trace windows' filters read their call=N from it. Whoever needs records it has not taken yet
// feeds it what the buffer gained (each record is taken once, by one analysis, however many
// windows use it); grew() then tells every window's model. A loaded log is taken a slice at a time
// while the window thread is idle (FollowFor), so that it is ready before it is asked for.
//
// It is always fed from the same buffer, the one of its document.

#include "analysis/TraceAnalysis.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tovik::trace {
class CTraceBuffer;
}

namespace tovik::views {

class SharedTraceAnalysis : public QObject {
    Q_OBJECT

public:
    // Makes the analysis of a document that has none yet (with the terminals of its configuration).
    using Maker = std::function<std::shared_ptr<SharedTraceAnalysis>()>;

    // The records FollowFor takes between two looks at the clock: well under a millisecond's work.
    static constexpr int kSliceRecords = 512;

    explicit SharedTraceAnalysis(std::vector<analysis::ConfiguredTerminal> terminals = {});

    const analysis::TraceAnalysis& Analysis() const { return m_analysis; }
    // Takes the records buffer gained since the last call; grew() when there were any.
    void Follow(const trace::CTraceBuffer& buffer);
    // The same for about budget at most (whole slices of kSliceRecords); grew() when it took any.
    // Whether every record of the buffer is taken now.
    bool FollowFor(const trace::CTraceBuffer& buffer, std::chrono::microseconds budget);

signals:
    void grew();

private:
    analysis::TraceAnalysis m_analysis;
};

}  // namespace tovik::views
