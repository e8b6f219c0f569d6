#include "driver/DriverConfig.h"

#include "platform/Registry.h"
#include "platform/TextFormat.h"
#include "protocol/AdapterName.h"
#include "protocol/LineParameters.h"
#include "protocol/TavProtocol.h"

#include <algorithm>
#include <cctype>

namespace tovik::driver {
namespace {

constexpr std::uint32_t kMaxAdapters = protocol::kNameSlotCount;
constexpr std::size_t kTextCapacity = 256;

std::string DefaultAdapterName(unsigned index)
{
    return platform::FormatText("FennTav Adapter %u", index + 1);
}

bool ReadDword(const platform::RegistryKey& key, std::string_view name, std::uint32_t& value)
{
    return platform::QueryDword(key, name, value) == platform::kErrorSuccess;
}

bool ReadText(const platform::RegistryKey& key, std::string_view name, std::string& value)
{
    return platform::QueryText(key, name, kTextCapacity, value);
}

void ReadFlag(const platform::RegistryKey& key, std::string_view name, bool& flag)
{
    std::uint32_t value = 0;
    if (ReadDword(key, name, value))
        flag = value != 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

DriverConfig DefaultDriverConfig()
{
    DriverConfig config;
    config.adapters.push_back(AdapterConfig{DefaultAdapterName(0), LineConfig{}});
    return config;
}

LineConfig LoadLineConfig(const std::string& adapterName)
{
    LineConfig line;
    platform::RegistryKey parameters;
    if (protocol::OpenLineParameters(protocol::AdapterNumerals(adapterName), parameters) != platform::kErrorSuccess)
        return line;
    ReadDword(parameters, protocol::LineValueName(protocol::kSwitchStyleValue), line.switchStyle);
    ReadDword(parameters, protocol::LineValueName(protocol::kLogicalTerminalsValue), line.logicalTerminals);
    ReadDword(parameters, protocol::LineValueName(protocol::kTerminalManagementValue), line.terminalManagement);
    for (unsigned t = 0; t < std::size(line.terminals); ++t) {
        TerminalConfig& terminal = line.terminals[t];
        ReadText(parameters, protocol::TerminalValueName(t, protocol::kSpidValue), terminal.spid);
        ReadText(parameters, protocol::TerminalValueName(t, protocol::kDirectoryNumberValue), terminal.directoryNumber);
    }
    return line;
}

DriverConfig LoadDriverConfig()
{
    DriverConfig config;
    platform::RegistryKey key;
    bool present = platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine, kDriverParametersKey, key) ==
                   platform::kErrorSuccess;

    std::uint32_t count = 1;
    if (present)
        ReadDword(key, "AdapterCount", count);
    count = std::min(count, kMaxAdapters);
    for (unsigned i = 0; i < count; ++i) {
        AdapterConfig adapter;
        adapter.name = DefaultAdapterName(i);
        if (present)
            ReadText(key, platform::FormatText("Adapter%u.Name", i), adapter.name);
        adapter.line = LoadLineConfig(adapter.name);
        config.adapters.push_back(std::move(adapter));
    }
    if (!present)
        return config;

    std::string scenario;
    if (ReadText(key, "Scenario", scenario)) {
        if (EqualsIgnoringCase(scenario, "Idle"))
            config.scenario = ScenarioKind::Idle;
        else if (EqualsIgnoringCase(scenario, "LineDown"))
            config.scenario = ScenarioKind::LineDown;
    }
    ReadText(key, "ReplayFile", config.replayFile);
    ReadFlag(key, "ReplayLoop", config.replayLoop);
    ReadDword(key, "Speed", config.speedPercent);
    ReadDword(key, "Seed", config.seed);
    ReadDword(key, "CallInterval", config.callIntervalSeconds);
    ReadDword(key, "CallDuration", config.callDurationSeconds);

    FaultConfig& f = config.faults;
    ReadFlag(key, "Fault.NoGsmOpenAnswer", f.noGsmOpenAnswer);
    ReadFlag(key, "Fault.NoGsmCloseAnswer", f.noGsmCloseAnswer);
    ReadDword(key, "Fault.NoAnswerOpcode", f.noAnswerOpcode);
    ReadDword(key, "Fault.StatusCode", f.statusCode);
    ReadDword(key, "Fault.StatusOpcode", f.statusOpcode);
    ReadDword(key, "Fault.StallWriteOpcode", f.stallWriteOpcode);
    ReadDword(key, "Fault.FailReadAt", f.failReadAt);
    ReadDword(key, "Fault.ReadError", f.readError);
    ReadDword(key, "Fault.DropReadAt", f.dropReadAt);
    ReadDword(key, "Fault.OversizeAnswerOpcode", f.oversizeAnswerOpcode);
    ReadDword(key, "Fault.OpenResponse", f.openResponse);
    ReadDword(key, "Fault.CloseResponse", f.closeResponse);
    ReadFlag(key, "Fault.DeviceMissing", f.deviceMissing);
    return config;
}

}  // namespace tovik::driver
