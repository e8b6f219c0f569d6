/*
 * Feeds one analysis from the trace buffer, either in one go or in slices under a time budget, and
 * emits grew() once per call that found records to take.
 */
#include "views/SharedTraceAnalysis.h"

#include "trace/CTraceBuffer.h"

namespace tovik::views {
SharedTraceAnalysis::SharedTraceAnalysis(std::vector<analysis::ConfiguredTerminal> terminals)
    : m_analysis(std::move(terminals))
{
}

void SharedTraceAnalysis::Follow(const trace::CTraceBuffer& buffer)
{
    if (m_analysis.RecordCount() >= buffer.GetRecordCount())
        return;
    m_analysis.Follow(buffer);
    emit grew();
}

bool SharedTraceAnalysis::FollowFor(const trace::CTraceBuffer& buffer, std::chrono::microseconds budget)
{
    const int count = buffer.GetRecordCount();
    if (m_analysis.RecordCount() >= count)
        return true;
    const auto end = std::chrono::steady_clock::now() + budget;
    // The clock is read after a slice, so even a zero budget takes one slice and repeated calls
    // get on.
    do {
        m_analysis.Follow(buffer, m_analysis.RecordCount() + kSliceRecords);
    } while (m_analysis.RecordCount() < count && std::chrono::steady_clock::now() < end);
    emit grew();
    return m_analysis.RecordCount() >= count;
}

}  // namespace tovik::views
