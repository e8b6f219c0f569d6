/*
 * Finds the FennLine service that belongs to an adapter, opens its parameters key under the local
 * machine root, and builds the names of values in that key.
 */
#include "protocol/LineParameters.h"

#include "protocol/AdapterRegistry.h"

namespace tovik::protocol {

std::string LineServiceName(std::string_view adapterNumber)
{
    std::string service(kLineServiceName);
    platform::RegistryKey card;
    if (platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine,
                                  std::string(kNetworkCardsKey) + std::string(adapterNumber),
                                  card) == platform::kErrorSuccess) {
        std::string number;
        // Appending only after a successful read keeps whatever a failed one leaves in number out
        // of the name.
        if (platform::QueryText(card, kVANumberValue, kVANumberCapacity, number))
            service += number;
    }
    return service;
}

platform::ErrorCode OpenLineParameters(std::string_view adapterNumber, platform::RegistryKey& parameters)
{
    // A fallback to the unnumbered name is not reported; the status concerns only the key opened
    // here.
    return platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine,
                                     std::string(kServicesKey) + LineServiceName(adapterNumber) +
                                         std::string(kParametersSubKey),
                                     parameters);
}

std::string LineValueName(std::string_view part)
{
    return std::string(kLinePrefix) + std::string(part);
}

std::string TerminalValueName(unsigned terminal, std::string_view part)
{
    // Terminal 1 with part "X" gives "Line0.LTerm1.X".
    return std::string(kLinePrefix) + std::string(kTerminalPart) + std::to_string(terminal) + "." + std::string(part);
}

}  // namespace tovik::protocol
