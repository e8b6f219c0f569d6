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

}  // namespace tovik::views
