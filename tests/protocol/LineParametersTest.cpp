// Where an adapter's line parameters are looked up.

#include "protocol/AdapterRegistry.h"
#include "protocol/LineParameters.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::test {
namespace {

// Loads registry text, then checks which service an adapter number leads to, which parameters key
// is opened for it and how value names are spelled. The number picks a network card key, whose
// VANumber becomes the suffix of the service name; the switch style read from that service's key
// shows which one was opened. The registry is shared between the tests, so it is reset after each
// one.
class LineParameters : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetRegistry(); }
    // A failed assertion returns from this helper only; the calling test still runs on.
    static void Load(const std::string& text) { ASSERT_TRUE(platform::LoadRegistryText(text, "test.reg")); }

    // The switch style found under the adapter's parameters key; 0 when the key does not open.
    static std::uint32_t SwitchStyleOf(std::string_view adapterNumber)
    {
        platform::RegistryKey parameters;
        if (protocol::OpenLineParameters(adapterNumber, parameters) != platform::kErrorSuccess)
            return 0;
        std::uint32_t style = 0;
        platform::QueryDword(parameters, protocol::LineValueName(protocol::kSwitchStyleValue), style);
        return style;
    }
};

// The two services hold different styles, 2 and 5, so opening the wrong key shows up in the style.
// Card 3's text is 34 characters long.
constexpr const char* kRegistry = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\NetworkCards\1]
"VANumber"="1"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\NetworkCards\2]
"VANumber"=dword:00000001

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\NetworkCards\3]
"VANumber"="0123456789012345678901234567890123"

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\FennLine\Parameters]
"Line0.SwitchStyle"=dword:00000002

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\FennLine1\Parameters]
"Line0.SwitchStyle"=dword:00000005
)";

TEST_F(LineParameters, TheCardsVANumberNamesTheLineService)
{
    Load(kRegistry);
    struct Case {
        const char* what;
        const char* adapterNumber;
        std::string service;
        std::uint32_t switchStyle;
    };
    // Card 1 leads to FennLine1 and style 5; the other four rows fall back to FennLine and style
    // 2.
    const Case cases[] = {
        {"the card's VANumber is appended", "1", "FennLine1", protocol::kSwitchNi1},
        {"no card key: the service alone", "9", "FennLine", protocol::kSwitchEtsi},
        {"no numerals: the network cards key itself has no VANumber", "", "FennLine", protocol::kSwitchEtsi},
        {"a VANumber that is not text is not appended", "2", "FennLine", protocol::kSwitchEtsi},
        {"a VANumber longer than its buffer is not appended", "3", "FennLine", protocol::kSwitchEtsi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(protocol::LineServiceName(c.adapterNumber), c.service);
        EXPECT_EQ(SwitchStyleOf(c.adapterNumber), c.switchStyle);
    }
}

TEST_F(LineParameters, AMissingServiceKeyDoesNotOpen)
{
    // With the header line alone there is neither a card nor a service, so the fallback name finds
    // no key either.
    Load("REGEDIT4\n");
    platform::RegistryKey parameters;
    EXPECT_EQ(protocol::OpenLineParameters("1", parameters), platform::kErrorFileNotFound);
    EXPECT_FALSE(parameters.IsOpen());
}

// Needs no fixture, as the names are put together without a registry. Terminals count from 0, so 1
// gives LTerm1.
TEST(LineValueNames, AreDottedFromTheLineAndTerminalParts)
{
    EXPECT_EQ(protocol::LineValueName(protocol::kSwitchStyleValue), "Line0.SwitchStyle");
    EXPECT_EQ(protocol::TerminalValueName(0, protocol::kSpidValue), "Line0.LTerm0.SPID");
    EXPECT_EQ(protocol::TerminalValueName(1, protocol::kDirectoryNumberValue), "Line0.LTerm1.DN");
}

}  // namespace
}  // namespace tovik::test
