#include "cli/AnalysedTrace.h"

#include "cli/AdapterSession.h"
#include "connection/CTovikMonDoc.h"
#include "driver/DriverConfig.h"
#include "protocol/AdapterName.h"

namespace tovik::cli {

std::vector<analysis::ConfiguredTerminal> StoredTerminals(const CommandIo& io)
{
    const driver::DriverConfig config = driver::LoadDriverConfig();
    CliAdapterUi ui(io);
    connection::CTovikMonDoc document(ui);
    if (!config.adapters.empty())
        document.SetAdapterNumber(protocol::AdapterNumerals(config.adapters.front().name));
    document.ReadConfiguration();
    const connection::ConfigurationTexts texts = document.GetConfiguration();
    std::vector<analysis::ConfiguredTerminal> terminals{{texts.phone1, texts.spid1}};
    if (document.GetLinks() == 2)
        terminals.push_back({texts.phone2, texts.spid2});
    return terminals;
}

bool AnalysedTrace::Load(const std::string& path, const CommandIo& io)
{
    analysis = std::make_unique<analysis::TraceAnalysis>(StoredTerminals(io));
    if (!buffer.LoadLogFile(path))
        return false;
    analysis->Follow(buffer);
    return true;
}

}  // namespace tovik::cli
