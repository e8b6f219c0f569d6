// The adapter's configuration as its setup stored it in the registry. Every failure is silent: a
// key that does not open, or a value that cannot be read, leaves what depends on it as it was.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "protocol/AdapterName.h"
#include "protocol/AdapterRegistry.h"
#include "protocol/LineParameters.h"
#include "protocol/TavProtocol.h"

#include <algorithm>
#include <array>

namespace tovik::connection {
namespace {

// Handed to QueryText as the buffer size for both kinds of text value, the SPID and the directory
// number.
constexpr std::size_t kTextValueBufferSize = 255;

// Pairs a stored code with its display text. The text views a string literal, so ReadConfiguration
// can copy from it at any time.
struct SwitchType {
    std::uint32_t code;
    std::string_view text;
};

// National ISDN-2 has no switch code, so it has no entry and is never shown.
constexpr std::array kSwitchCatalogue{
    SwitchType{protocol::kSwitchAtt, "ATT: AT&T ESS 5"},
    SwitchType{protocol::kSwitchNi1, "NI1: National ISDN-1"},
    SwitchType{protocol::kSwitchNti, "NTI: Northern Telecom DMS 100"},
    SwitchType{protocol::kSwitchEtsi, "ETSI: Euro ISDN"},
};

}  // namespace

// Cuts the number into its first three characters, characters four to six, and its last four:
// "5551234567" becomes "555 - 123 - 4567". The pieces are taken by position without checking for
// digits. Short input does not throw; an empty number gives just the two separators.
std::string FormatDirectoryNumber(std::string_view number)
{
    auto left = [](std::string_view text, std::size_t count) { return text.substr(0, std::min(count, text.size())); };
    // Clamping count keeps the subtraction from wrapping below zero, which would make substr throw
    // on a text shorter than count.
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

// Returns the system's error code, 0 for success, which is what the callers compare with.
std::uint32_t CTovikMonDoc::ReadRegistryDword(const platform::RegistryKey& key, std::string_view valueName,
                                              std::uint32_t& value) const
{
    return platform::QueryDword(key, valueName, value);
}

void CTovikMonDoc::ReadConfiguration()
{
    platform::RegistryKey parameters;
    if (protocol::OpenLineParameters(m_strAdapterNumber, parameters) != platform::kErrorSuccess)
        return;

    std::uint32_t switchCode = 0;
    // A code that is read but has no catalogue entry also leaves the switch type text as it was.
    if (ReadRegistryDword(parameters, protocol::LineValueName(protocol::kSwitchStyleValue), switchCode) == 0) {
        for (const SwitchType& entry : kSwitchCatalogue)
            if (entry.code == switchCode)
                m_strSwitchType = entry.text;
    }
    // Read before the terminals, because the count decides below whether the second one is read.
    ReadRegistryDword(parameters, protocol::LineValueName(protocol::kLogicalTerminalsValue), m_nLinks);

    // Tests the text, not the code just read, so a switch type kept from an earlier read counts
    // too.
    if (m_strSwitchType.find(kAttMarker) != std::string::npos) {
        std::uint32_t management = 0;
        if (ReadRegistryDword(parameters, protocol::LineValueName(protocol::kTerminalManagementValue), management) == 0)
            m_strTermMgmt = management != 0 ? kEnabledText : kDisabledText;
    }

    auto readTerminal = [&](unsigned terminal, std::string& spid, std::string& phone) {
        platform::QueryText(parameters, protocol::TerminalValueName(terminal, protocol::kSpidValue), kTextValueBufferSize,
                            spid);
        // The raw number goes into a local first, so that the phone text is replaced only by a
        // number that was read and formatted.
        std::string number;
        if (platform::QueryText(parameters, protocol::TerminalValueName(terminal, protocol::kDirectoryNumberValue),
                                kTextValueBufferSize, number))
            phone = FormatDirectoryNumber(number);
    };
    // Terminals count from 0 in the registry value names, while the members and the report count
    // lines from 1.
    readTerminal(0, m_strSpid1, m_strPhone1);
    if (m_nLinks == protocol::kMaxLinks)
        readTerminal(1, m_strSpid2, m_strPhone2);
    parameters.Close();
}

// The first terminal is there even when its texts are empty; the second is added only for the full
// link count. Phone numbers come in the form FormatDirectoryNumber gave them.
std::vector<analysis::ConfiguredTerminal> CTovikMonDoc::GetConfiguredTerminals() const
{
    std::vector<analysis::ConfiguredTerminal> terminals{{m_strPhone1, m_strSpid1}};
    if (m_nLinks == protocol::kMaxLinks)
        terminals.push_back({m_strPhone2, m_strSpid2});
    return terminals;
}

std::vector<analysis::ConfiguredTerminal> StoredTerminals(AdapterDocumentUi& ui, std::string_view adapterName)
{
    CTovikMonDoc document(ui);
    // Must precede ReadConfiguration, which picks the registry key by adapter number. An empty
    // name leaves the number the new document starts with.
    if (!adapterName.empty())
        document.SetAdapterNumber(protocol::AdapterNumerals(adapterName));
    document.ReadConfiguration();
    return document.GetConfiguredTerminals();
}

}  // namespace tovik::connection
