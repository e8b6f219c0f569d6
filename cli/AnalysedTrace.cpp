/*
 * Reads a trace log into a buffer and has an analysis, set up with the stored terminals, follow
 * it.
 */
#include "cli/AnalysedTrace.h"

#include "cli/AdapterSession.h"
#include "connection/CTovikMonDoc.h"
#include "driver/DriverConfig.h"

namespace tovik::cli {

std::vector<analysis::ConfiguredTerminal> StoredTerminals(const CommandIo& io)
{
    const driver::DriverConfig config = driver::LoadDriverConfig();
    CliAdapterUi ui(io);
    return connection::StoredTerminals(ui, config.adapters.empty() ? std::string() : config.adapters.front().name);
}

bool AnalysedTrace::Load(const std::string& path, const CommandIo& io)
{
    // Created before the file is read, so after a failed load it exists but has not followed the
    // buffer.
    analysis = std::make_unique<analysis::TraceAnalysis>(StoredTerminals(io));
    if (!buffer.LoadLogFile(path))
        return false;
    analysis->Follow(buffer);
    return true;
}

}  // namespace tovik::cli
