#pragma once
// Where the adapter's setup keeps the line configuration in the registry (under
// HKEY_LOCAL_MACHINE), and the switch type codes it stores. Read by the simulated driver and by
// the adapter document; nothing writes them but the setup.
//
// The network card key of an adapter is kNetworkCardsKey followed by the decimal numerals of the
// adapter's name; its VANumber text, appended to kLineServiceName, names the line service whose
// parameters key holds the values below.

#include <cstdint>
#include <string_view>

namespace tovik::protocol {

inline constexpr std::string_view kNetworkCardsKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards\\";
inline constexpr std::string_view kVANumberValue = "VANumber";
inline constexpr std::string_view kServicesKey = "System\\CurrentControlSet\\Services\\";
inline constexpr std::string_view kLineServiceName = "FennLine";
inline constexpr std::string_view kParametersSubKey = "\\Parameters";

// Value names are built from dotted parts: the line prefix "Line0.", then for a logical terminal
// "LTerm" + its number ("0" or "1") + ".", then the final part.
inline constexpr std::string_view kLinePrefix = "Line0.";
inline constexpr std::string_view kTerminalPart = "LTerm";
inline constexpr std::string_view kSwitchStyleValue = "SwitchStyle";
inline constexpr std::string_view kLogicalTerminalsValue = "LogicalTerminals";
inline constexpr std::string_view kTerminalManagementValue = "TerminalManagement";
inline constexpr std::string_view kSpidValue = "SPID";
inline constexpr std::string_view kDirectoryNumberValue = "DN";

// Switch type codes.
inline constexpr std::uint32_t kSwitchEtsi = 2;
inline constexpr std::uint32_t kSwitchNi1 = 5;
inline constexpr std::uint32_t kSwitchAtt = 7;
inline constexpr std::uint32_t kSwitchNti = 8;

}  // namespace tovik::protocol
