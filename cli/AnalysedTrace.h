#pragma once
// A trace log loaded as the program loads it, with its calls and problems. The calls are matched
// against the terminals of the stored configuration (the registry's first adapter, read as the
// adapter document reads it).

#include "cli/Commands.h"

#include "analysis/TraceAnalysis.h"
#include "trace/CTraceBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace tovik::cli {

// The directory numbers and SPIDs the adapter's setup stored, as the configuration page shows them.
std::vector<analysis::ConfiguredTerminal> StoredTerminals(const CommandIo& io);

struct AnalysedTrace {
    trace::CTraceBuffer buffer;
    std::unique_ptr<analysis::TraceAnalysis> analysis;

    // False after the loader's message.
    bool Load(const std::string& path, const CommandIo& io);
};

}  // namespace tovik::cli
