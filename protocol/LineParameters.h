#pragma once
// Where an adapter's line parameters are found in the registry: its network card key (named by
// the adapter's numerals) holds the "VANumber" text, and the FennLine service named with it holds
// the parameters. The simulated driver and the adapter document look them up alike, so both see
// the same line.

#include "platform/Registry.h"

#include <string>
#include <string_view>

namespace tovik::protocol {

// The VANumber text is read into a buffer of this many bytes.
inline constexpr std::size_t kVANumberCapacity = 32;

// The line service's name: "FennLine" with the VANumber of the adapter's network card key
// appended, or "FennLine" alone when the key does not open or the text cannot be read.
std::string LineServiceName(std::string_view adapterNumber);

// Opens the parameters key of the adapter's line service; the status of that opening.
platform::ErrorCode OpenLineParameters(std::string_view adapterNumber, platform::RegistryKey& parameters);

// Value names: "Line0." + part, and "Line0.LTerm<terminal>." + part for a logical terminal (0 or 1).
std::string LineValueName(std::string_view part);
std::string TerminalValueName(unsigned terminal, std::string_view part);

}  // namespace tovik::protocol
