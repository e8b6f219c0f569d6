// The adapter's configuration as its setup stored it in the registry. Every failure is silent: a
// key that does not open, or a value that cannot be read, leaves what depends on it as it was.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "service/AdapterRegistry.h"

#include <algorithm>
#include <array>

namespace tovik::connection {
namespace {

constexpr std::size_t kVANumberBufferSize = 32;
constexpr std::size_t kTextValueBufferSize = 255;

struct SwitchType {
    std::uint32_t code;
    std::string_view text;
};

// National ISDN-2 has no switch code, so it has no entry and is never shown.
constexpr std::array kSwitchCatalogue{
    SwitchType{tav::kSwitchAtt, "ATT: AT&T ESS 5"},
    SwitchType{tav::kSwitchNi1, "NI1: National ISDN-1"},
    SwitchType{tav::kSwitchNti, "NTI: Northern Telecom DMS 100"},
    SwitchType{tav::kSwitchEtsi, "ETSI: Euro ISDN"},
};

// A text value of at most capacity bytes with its terminator; false when it is missing, of
// another type or longer.
bool ReadRegistryText(const platform::RegistryKey& key, std::string_view name, std::size_t capacity,
                      std::string& value)
{
    std::array<char, kTextValueBufferSize> data{};
    std::uint32_t type = 0;
    auto size = static_cast<std::uint32_t>(std::min(capacity, data.size()));
    if (key.QueryValue(name, &type, data.data(), &size) != platform::kErrorSuccess ||
        (type != platform::kRegSz && type != platform::kRegExpandSz))
        return false;
    const char* end = data.data() + std::min<std::size_t>(size, capacity);
    const char* begin = data.data();
    value.assign(begin, std::find(begin, end, '\0'));
    return true;
}

std::string ValueName(std::string_view prefix, std::string_view part)
{
    return std::string(prefix) + std::string(part);
}

std::string TerminalPrefix(int terminal)
{
    return std::string(tav::kLinePrefix) + std::string(tav::kTerminalPart) + std::to_string(terminal) + ".";
}

}  // namespace

std::string FormatDirectoryNumber(std::string_view number)
{
    auto left = [](std::string_view text, std::size_t count) { return text.substr(0, std::min(count, text.size())); };
    auto right = [](std::string_view text, std::size_t count) {
        return text.substr(text.size() - std::min(count, text.size()));
    };
    std::string formatted(left(number, 3));
    formatted += kNumberSeparator;
    formatted += right(left(number, 6), 3);
    formatted += kNumberSeparator;
    formatted += right(number, 4);
    return formatted;
}

std::uint32_t CTovikMonDoc::ReadRegistryDword(const platform::RegistryKey& key, std::string_view valueName,
                                              std::uint32_t& value) const
{
    std::uint32_t type = 0;
    std::uint32_t data = 0;
    std::uint32_t size = sizeof(data);
    platform::ErrorCode status = key.QueryValue(valueName, &type, &data, &size);
    if (status == platform::kErrorSuccess && (type != platform::kRegDword || size != sizeof(data)))
        status = platform::kErrorBadRegistryData;
    if (status == platform::kErrorSuccess)
        value = data;
    return status;
}

void CTovikMonDoc::ReadConfiguration()
{
    std::string service(tav::kLineServiceName);
    platform::RegistryKey card;
    if (platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine,
                                  std::string(tav::kNetworkCardsKey) + m_strAdapterNumber,
                                  card) == platform::kErrorSuccess) {
        std::string number;
        if (ReadRegistryText(card, tav::kVANumberValue, kVANumberBufferSize, number))
            service += number;
        card.Close();
    }

    platform::RegistryKey parameters;
    if (platform::OpenRegistryKey(platform::RegistryRoot::LocalMachine,
                                  std::string(tav::kServicesKey) + service + std::string(tav::kParametersSubKey),
                                  parameters) != platform::kErrorSuccess)
        return;

    std::uint32_t switchCode = 0;
    if (ReadRegistryDword(parameters, ValueName(tav::kLinePrefix, tav::kSwitchStyleValue), switchCode) == 0) {
        for (const SwitchType& entry : kSwitchCatalogue)
            if (entry.code == switchCode)
                m_strSwitchType = entry.text;
    }
    ReadRegistryDword(parameters, ValueName(tav::kLinePrefix, tav::kLogicalTerminalsValue), m_nLinks);

    if (m_strSwitchType.find(kAttMarker) != std::string::npos) {
        std::uint32_t management = 0;
        if (ReadRegistryDword(parameters, ValueName(tav::kLinePrefix, tav::kTerminalManagementValue), management) == 0)
            m_strTermMgmt = management != 0 ? kEnabledText : kDisabledText;
    }

    auto readTerminal = [&](int terminal, std::string& spid, std::string& phone) {
        const std::string prefix = TerminalPrefix(terminal);
        ReadRegistryText(parameters, ValueName(prefix, tav::kSpidValue), kTextValueBufferSize, spid);
        std::string number;
        if (ReadRegistryText(parameters, ValueName(prefix, tav::kDirectoryNumberValue), kTextValueBufferSize, number))
            phone = FormatDirectoryNumber(number);
    };
    readTerminal(0, m_strSpid1, m_strPhone1);
    if (m_nLinks == 2)
        readTerminal(1, m_strSpid2, m_strPhone2);
    parameters.Close();
}

}  // namespace tovik::connection
