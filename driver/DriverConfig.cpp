/*
 * Builds the settings the simulated driver starts with by laying registry values over the defaults
 * held in the config structs. LoadDriverConfig settles the adapters first, because an adapter's
 * name selects the key its line is read from, and then takes traffic, pace and faults from the
 * driver's own key. An unknown scenario name or an unusable replay file brings up a message, and
 * loading carries on. DefaultDriverConfig leaves the registry alone.
 */
#include "driver/DriverConfig.h"

#include "platform/MessageHooks.h"
#include "platform/Registry.h"
#include "platform/TextFormat.h"
#include "protocol/AdapterName.h"
#include "protocol/LineParameters.h"
#include "protocol/TavProtocol.h"
#include "tracefile/RecordReader.h"
#include "tracefile/TraceFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

namespace tovik::driver {
namespace {

// Upper limit for AdapterCount: the answer to a register request has this many name slots, so a
// further adapter could not be listed.
constexpr std::uint32_t kMaxAdapters = protocol::kNameSlotCount;

struct ScenarioName {
    std::string_view name;
    ScenarioKind kind;
};
constexpr ScenarioName kScenarioNames[] = {
    {"Calls", ScenarioKind::Calls},
    {"BringUp", ScenarioKind::BringUp},
    {"Idle", ScenarioKind::Idle},
    {"LineDown", ScenarioKind::LineDown},
    {"Troubled", ScenarioKind::Troubled},
};
constexpr const char kUnknownScenarioFormat[] =
    "The simulated driver's Scenario \"%s\" is none it knows (%s); it plays Calls.";
constexpr const char kUnusableReplayFormat[] =
    "The simulated driver's ReplayFile %s %s; nothing is replayed and the trace stays empty.";
constexpr std::size_t kTextCapacity = 256;

// The index counts from 0 and the name from 1: index 0 gives "FennTav Adapter 1".
std::string DefaultAdapterName(unsigned index)
{
    return platform::FormatText("FennTav Adapter %u", index + 1);
}

// Callers pass the config field itself and mostly ignore the result, so the default survives only
// if a failed query leaves the value alone.
bool ReadDword(const platform::RegistryKey& key, std::string_view name, std::uint32_t& value)
{
    return platform::QueryDword(key, name, value) == platform::kErrorSuccess;
}

bool ReadText(const platform::RegistryKey& key, std::string_view name, std::string& value)
{
    return platform::QueryText(key, name, kTextCapacity, value);
}

// Reads into a local first, so a missing value keeps the flag's default; a stored 0 clears it and
// any other number sets it.
void ReadFlag(const platform::RegistryKey& key, std::string_view name, bool& flag)
{
    std::uint32_t value = 0;
    if (ReadDword(key, name, value))
        flag = value != 0;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes no end for b and would read past it.
    // The casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The scenario of that name (case does not matter); an unknown one is said and plays Calls.
ScenarioKind ScenarioNamed(const std::string& name)
{
    if (const std::optional<ScenarioKind> known = ScenarioByName(name))
        return *known;
    platform::ShowMessage(platform::FormatText(kUnknownScenarioFormat, name.c_str(), KnownScenarioNames().c_str()));
    return ScenarioKind::Calls;
}

// Says so when the replay file cannot be replayed at all: missing, unreadable or no trace log.
void CheckReplayFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        const std::string reason = std::string("cannot be opened (") + std::strerror(errno) + ")";
        platform::ShowMessage(platform::FormatText(kUnusableReplayFormat, path.c_str(), reason.c_str()));
        return;
    }
    std::array<std::uint8_t, tracefile::kFileSignature.size()> start{};
    const std::size_t got = std::fread(start.data(), 1, start.size(), file);
    std::fclose(file);
    // Only the bytes really read are judged, so a file shorter than the signature is not padded
    // out with the array's zeros.
    if (!tracefile::HasTraceLogSignature(std::span<const std::uint8_t>(start.data(), got)))
        platform::ShowMessage(platform::FormatText(kUnusableReplayFormat, path.c_str(), "is not a trace log"));
}

}  // namespace

std::optional<ScenarioKind> ScenarioByName(std::string_view name)
{
    for (const ScenarioName& known : kScenarioNames)
        if (EqualsIgnoringCase(name, known.name))
            return known.kind;
    return std::nullopt;
}

std::string KnownScenarioNames()
{
    std::string names;
    for (std::size_t i = 0; i < std::size(kScenarioNames); ++i) {
        // The last name is joined with " or ", the others with a comma: with five names, i = 1 to
        // 3 add ", " and i = 4 adds " or ".
        if (i > 0)
            names += i + 1 == std::size(kScenarioNames) ? " or " : ", ";
        names += kScenarioNames[i].name;
    }
    return names;
}

DriverConfig DefaultDriverConfig()
{
    DriverConfig config;
    config.adapters.push_back(AdapterConfig{DefaultAdapterName(0), LineConfig{}});
    return config;
}

// The numerals taken from the adapter's name select the key. If it cannot be opened, the built-in
// line is returned whole. Both terminals are read even when the setup has one logical terminal;
// ConfiguredLinks decides how many count.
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

    // One adapter is assumed when the key or the value is missing. A stored 0 is kept and gives a
    // driver without adapters.
    std::uint32_t count = 1;
    if (present)
        ReadDword(key, "AdapterCount", count);
    count = std::min(count, kMaxAdapters);
    for (unsigned i = 0; i < count; ++i) {
        AdapterConfig adapter;
        adapter.name = DefaultAdapterName(i);
        // Value names count from 0, so "Adapter0.Name" replaces the default "FennTav Adapter 1".
        // The name must be final before LoadLineConfig uses it.
        if (present)
            ReadText(key, platform::FormatText("Adapter%u.Name", i), adapter.name);
        adapter.line = LoadLineConfig(adapter.name);
        config.adapters.push_back(std::move(adapter));
    }
    // Everything below comes from the driver's own key. The adapters above are complete without
    // it, as their lines are looked up by name.
    if (!present)
        return config;

    std::string scenario;
    if (ReadText(key, "Scenario", scenario))
        config.scenario = ScenarioNamed(scenario);
    // The path is kept even when the check complains. StartLine replays whenever the path is
    // non-empty, so a bad file gives an empty trace and not the scenario.
    if (ReadText(key, "ReplayFile", config.replayFile) && !config.replayFile.empty())
        CheckReplayFile(config.replayFile);
    ReadFlag(key, "ReplayLoop", config.replayLoop);
    // A Speed of 0 is a setting of its own, as fast as possible, and is passed on unchanged. Zero
    // call times are raised to 1 later, in StartLine.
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
