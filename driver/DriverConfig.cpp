#include "driver/DriverConfig.h"

#include "platform/Registry.h"
#include "platform/TextFormat.h"
#include "service/TavProtocol.h"

#include <algorithm>
#include <cctype>

namespace tovik::driver {
namespace {

constexpr std::uint32_t kMaxAdapters = tav::kNameSlotCount;

std::string DefaultAdapterName(unsigned index)
{
    return platform::FormatText("FennTav Adapter %u", index + 1);
}

bool ReadDword(const platform::RegistryKey& key, std::string_view name, std::uint32_t& value)
{
    std::uint32_t type = 0;
    std::uint32_t data = 0;
    std::uint32_t size = sizeof(data);
    if (key.QueryValue(name, &type, &data, &size) != platform::kErrorSuccess || type != platform::kRegDword ||
        size != sizeof(data))
        return false;
    value = data;
    return true;
}

bool ReadText(const platform::RegistryKey& key, std::string_view name, std::string& value)
{
    std::uint32_t type = 0;
    char data[256] = {};
    auto size = static_cast<std::uint32_t>(sizeof(data));
    if (key.QueryValue(name, &type, data, &size) != platform::kErrorSuccess ||
        (type != platform::kRegSz && type != platform::kRegExpandSz))
        return false;
    value.assign(data, std::find(data, data + std::min<std::size_t>(size, sizeof(data)), '\0'));
    return true;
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

std::string AdapterNumber(const std::string& name)
{
    std::string numerals;
    for (char c : name)
        if (c >= '0' && c <= '9')
            numerals.push_back(c);
    return numerals;
}

LineConfig LoadLineConfig(const std::string& adapterName)
{
    LineConfig line;
    std::string service(kLineServiceName);
    platform::RegistryKey card;
    if (platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine,
                                  std::string(kNetworkCardsKey) + AdapterNumber(adapterName),
                                  card) == platform::kErrorSuccess) {
        std::string number;
        if (ReadText(card, tav::kVANumberValue, number))
            service += number;
    }
    platform::RegistryKey parameters;
    if (platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine,
                                  std::string(kServicesKey) + service + std::string(tav::kParametersSubKey),
                                  parameters) != platform::kErrorSuccess)
        return line;
    const std::string linePrefix(tav::kLinePrefix);
    ReadDword(parameters, linePrefix + std::string(tav::kSwitchStyleValue), line.switchStyle);
    ReadDword(parameters, linePrefix + std::string(tav::kLogicalTerminalsValue), line.logicalTerminals);
    ReadDword(parameters, linePrefix + std::string(tav::kTerminalManagementValue), line.terminalManagement);
    for (unsigned t = 0; t < 2; ++t) {
        std::string prefix = linePrefix + std::string(tav::kTerminalPart) + std::to_string(t) + ".";
        ReadText(parameters, prefix + std::string(tav::kSpidValue), line.terminals[t].spid);
        ReadText(parameters, prefix + std::string(tav::kDirectoryNumberValue), line.terminals[t].directoryNumber);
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
