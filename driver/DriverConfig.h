#pragma once
// What the simulated driver is told: its adapters with the line configuration each one's setup
// stored, the traffic it plays, its pace, and the faults it injects for tests. Filled from the
// registry (LoadDriverConfig) or built directly by tests.

#include "protocol/AdapterRegistry.h"
#include "protocol/TavProtocol.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::driver {

// Switch type codes as the adapter's setup stores them.
using protocol::kSwitchAtt;
using protocol::kSwitchEtsi;
using protocol::kSwitchNi1;
using protocol::kSwitchNti;

struct TerminalConfig {
    std::string spid;
    std::string directoryNumber;
};

struct LineConfig {
    std::uint32_t switchStyle = kSwitchNi1;
    std::uint32_t logicalTerminals = 2;
    std::uint32_t terminalManagement = 0;
    TerminalConfig terminals[protocol::kMaxLinks] = {{"40855512340101", "4085551234"},
                                                     {"40855512350101", "4085551235"}};

    // Two logical terminals when the setup says so, else one.
    unsigned ConfiguredLinks() const { return logicalTerminals == protocol::kMaxLinks ? protocol::kMaxLinks : 1u; }
    // Terminals announce their SPID once their data link is up (and get an endpoint identifier).
    bool UsesSpidProcedure() const
    {
        return switchStyle == kSwitchNi1 || switchStyle == kSwitchNti ||
               (switchStyle == kSwitchAtt && terminalManagement != 0);
    }
};

struct AdapterConfig {
    std::string name;  // at most 19 characters reach the caller
    LineConfig line;
};

enum class ScenarioKind {
    Calls,     // a line in service for hours, as the adapter finds it when opened: layer 1 active,
               // both data links established, the counters running; calls in both directions
    BringUp,   // the same traffic from the line's activation on: layer 1, TEIs, data links, SPIDs
    Idle,      // the line comes up; only data link supervision afterwards
    LineDown,  // layer 1 never activates
    Troubled,  // the line comes up, then one fixed script of troubles (calls failing, link faults)
};

// The scenario of a registry name ("Calls", "BringUp", "Idle", "LineDown", "Troubled", in any
// case); none for another name.
std::optional<ScenarioKind> ScenarioByName(std::string_view name);
// The names it knows, for messages: "Calls, BringUp, Idle, LineDown or Troubled".
std::string KnownScenarioNames();

struct FaultConfig {
    bool noGsmOpenAnswer = false;
    bool noGsmCloseAnswer = false;
    std::uint32_t noAnswerOpcode = 0;       // 0: none; a line opcode, or a GSM command (1, 2)
    std::uint32_t statusCode = 0;           // non-zero: put into answers
    std::uint32_t statusOpcode = 0;         // which answers get statusCode; 0: every line and link answer
    std::uint32_t stallWriteOpcode = 0;     // writes of this opcode stay pending until cancelled; 0: none
    std::uint32_t failReadAt = 0;           // the n-th read of a connection fails (1 = the first); 0: none
    std::uint32_t readError = 31;           // the error it fails with
    std::uint32_t dropReadAt = 0;           // the n-th read is kept and never completed; 0: none
    std::uint32_t oversizeAnswerOpcode = 0; // its answer claims more than a read can carry; 0: none
    std::uint32_t openResponse = 0;         // non-zero: every open is refused with this response code
    std::uint32_t closeResponse = 0;        // non-zero: close answers with this response code
    bool deviceMissing = false;             // the device is not registered at all
};

struct DriverConfig {
    std::vector<AdapterConfig> adapters;
    ScenarioKind scenario = ScenarioKind::Calls;
    std::string replayFile;                 // non-empty: replay this trace log instead of the scenario
    bool replayLoop = false;
    std::uint32_t speedPercent = 100;       // 100: the pace of a real line; 0: as fast as possible
    std::uint32_t seed = 1;
    std::uint32_t callIntervalSeconds = 20; // mean pause between the calls of one terminal
    std::uint32_t callDurationSeconds = 20; // mean length of an answered call
    FaultConfig faults;
};

// The driver's own key under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view kDriverParametersKey = "System\\CurrentControlSet\\Services\\FennTav\\Parameters";

// One adapter with the built-in line configuration.
DriverConfig DefaultDriverConfig();

// The driver's parameters from its service key, each adapter's line from the key its name selects
// (protocol/LineParameters.h). Missing keys and values keep the defaults.
DriverConfig LoadDriverConfig();
LineConfig LoadLineConfig(const std::string& adapterName);

}  // namespace tovik::driver
