// The adapter's configuration from the registry, and the directory number layout.

#include "tests/connection/ConnectionTestSupport.h"

#include "connection/CLineStats.h"
#include "connection/StatisticsTexts.h"
#include "platform/Registry.h"
#include "protocol/AdapterRegistry.h"

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

using namespace tovik::connection;

// The defaults describe a line for which nothing was found, so a case that gives {} expects six
// "Not Configured" texts and no links. The cases fill the fields by position, so a reordering here
// would silently shift their expectations.
struct Expected {
    std::string switchType = "Not Configured";
    std::string termMgmt = "Not Configured";
    std::string spid1 = "Not Configured";
    std::string phone1 = "Not Configured";
    std::string spid2 = "Not Configured";
    std::string phone2 = "Not Configured";
    std::uint32_t links = 0;
};

// Uses EXPECT rather than ASSERT, so one run reports all the texts that differ for a case. The
// link count is checked through GetLinks, apart from the texts.
void ExpectConfiguration(const CTovikMonDoc& doc, const Expected& e)
{
    const ConfigurationTexts t = doc.GetConfiguration();
    EXPECT_EQ(t.switchType, e.switchType);
    EXPECT_EQ(t.termMgmt, e.termMgmt);
    EXPECT_EQ(t.spid1, e.spid1);
    EXPECT_EQ(t.phone1, e.phone1);
    EXPECT_EQ(t.spid2, e.spid2);
    EXPECT_EQ(t.phone2, e.phone2);
    EXPECT_EQ(doc.GetLinks(), e.links);
}

// Builds one value line of a REGEDIT4 text: eight hex digits and a line ending, so the results can
// be joined directly. Dword("Line0.SwitchStyle", 5) ends in dword:00000005.
std::string Dword(const char* name, std::uint32_t value)
{
    // Quotes, "=dword:", digits, line ending and terminator take 20 of the 80 bytes, which leaves
    // 60 for the name. snprintf would cut a longer one short and lose the line ending, joining it
    // to the next value.
    char line[80];
    std::snprintf(line, sizeof(line), "\"%s\"=dword:%08x\r\n", name, value);
    return line;
}

// The value goes in as it is, without escaping, so a quote or backslash in it would have to be
// escaped by the caller.
std::string Text(const char* name, const char* value)
{
    return std::string("\"") + name + "\"=\"" + value + "\"\r\n";
}

// Both terminals are written whatever LogicalTerminals says, so a case can show that the second
// one stays out of the texts. The second number has seven digits, so its last group repeats digits
// of the middle one: 555 - 123 - 1235.
std::string Terminals()
{
    return Text("Line0.LTerm0.SPID", "0155512340") + Text("Line0.LTerm0.DN", "5551234567") +
           Text("Line0.LTerm1.SPID", "0155512350") + Text("Line0.LTerm1.DN", "5551235");
}

TEST(Configuration, RegistryCases)
{
    struct Case {
        const char* what;
        std::string registry;
        Expected expected;
    };
    // Has no NetworkCards key at all, and puts the values under FennLine without a number. Finding
    // them proves that a missing card key does not stop the reading.
    const std::string noCard = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\FennLine\\Parameters]\r\n" +
                               Dword("Line0.SwitchStyle", 2) + Dword("Line0.LogicalTerminals", 1) + Terminals();
    // The rows differ in one condition at a time. TerminalManagement 1 gives "Enabled" with switch
    // code 7 but leaves "Not Configured" with code 5. Three logical terminals give three links,
    // yet the second terminal's texts stay unset. A switch code stored as a string is passed over
    // while the link count beside it is still read. The row without a parameters key cuts the text
    // just before that key's header, so the card key remains.
    const Case cases[] = {
        {"National ISDN-1, two terminals",
         RegistryWithLine(Dword("Line0.SwitchStyle", 5) + Dword("Line0.LogicalTerminals", 2) +
                          Dword("Line0.TerminalManagement", 1) + Terminals()),
         {"NI1: National ISDN-1", "Not Configured", "0155512340", "555 - 123 - 4567", "0155512350",
          "555 - 123 - 1235", 2}},
        {"AT&T with terminal management",
         RegistryWithLine(Dword("Line0.SwitchStyle", 7) + Dword("Line0.LogicalTerminals", 1) +
                          Dword("Line0.TerminalManagement", 1) + Terminals()),
         {"ATT: AT&T ESS 5", "Enabled", "0155512340", "555 - 123 - 4567", "Not Configured", "Not Configured", 1}},
        {"AT&T without",
         RegistryWithLine(Dword("Line0.SwitchStyle", 7) + Dword("Line0.LogicalTerminals", 3) +
                          Dword("Line0.TerminalManagement", 0) + Terminals()),
         {"ATT: AT&T ESS 5", "Disabled", "0155512340", "555 - 123 - 4567", "Not Configured", "Not Configured", 3}},
        {"AT&T, terminal management missing",
         RegistryWithLine(Dword("Line0.SwitchStyle", 7) + Dword("Line0.LogicalTerminals", 2)),
         {"ATT: AT&T ESS 5", "Not Configured", "Not Configured", "Not Configured", "Not Configured",
          "Not Configured", 2}},
        {"Northern Telecom",
         RegistryWithLine(Dword("Line0.SwitchStyle", 8) + Dword("Line0.LogicalTerminals", 1)),
         {"NTI: Northern Telecom DMS 100", "Not Configured", "Not Configured", "Not Configured", "Not Configured",
          "Not Configured", 1}},
        {"no network card key: the service is FennLine alone", noCard,
         {"ETSI: Euro ISDN", "Not Configured", "0155512340", "555 - 123 - 4567", "Not Configured", "Not Configured",
          1}},
        {"switch code without an entry (NI2's 6) and values missing",
         RegistryWithLine(Dword("Line0.SwitchStyle", 6)), {}},
        {"a switch code of the wrong type is unreadable",
         RegistryWithLine(Text("Line0.SwitchStyle", "5") + Dword("Line0.LogicalTerminals", 2)),
         {"Not Configured", "Not Configured", "Not Configured", "Not Configured", "Not Configured", "Not Configured",
          2}},
        {"no parameters key", RegistryWithLine("").substr(0, RegistryWithLine("").find("[HKEY_LOCAL_MACHINE\\System")),
         {}},
        {"empty registry", "REGEDIT4\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives for one pass of the loop. Its driver has to be gone before the next
        // case installs another for the same device.
        AdapterFixture fixture(FastConfig(), c.registry);
        // A failed opening ends the whole test, later cases included, since there would be no
        // configuration to compare.
        ASSERT_TRUE(fixture.OpenDoc());
        ExpectConfiguration(fixture.Doc(), c.expected);
    }
}

// The adapter's numerals name its network card key; the VANumber there names the line service.
// Each registry also holds a decoy service (National ISDN-1) that must not be read.
TEST(Configuration, TheCardsVANumberSelectsTheLineService)
{
    struct Case {
        const char* what;
        const char* adapter;
        const char* cardKey;  // below NetworkCards
        std::string cardValues;
        const char* service;
        std::uint32_t switchStyle;
        const char* decoy;
        const char* adapterNumber;
        const char* switchType;
    };
    // In the first row the numeral 1 leads to NetworkCards\1, VANumber 7 there to FennLine7, and
    // its switch code 2 to the ETSI text. The second row has a card key but no VANumber, so the
    // service name stays FennLine. The third has no numerals, so cardKey is empty and the number
    // comes from NetworkCards itself.
    const Case cases[] = {
        {"VANumber 7 selects FennLine7", "FennTav Adapter 1", "\\1", Text("VANumber", "7"), "FennLine7", 2,
         "FennLine0", "1", "ETSI: Euro ISDN"},
        {"without VANumber nothing is appended", "FennTav Adapter 1", "\\1", Text("Other", "7"), "FennLine", 8,
         "FennLine7", "1", "NTI: Northern Telecom DMS 100"},
        {"an adapter without numerals reads the network cards key itself", "FennTav Adapter", "",
         Text("VANumber", "3"), "FennLine3", 7, "FennLine", "", "ATT: AT&T ESS 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Begins with a line break because it is used twice, each time after a finished value
        // line, to open another service key.
        const std::string services = "\r\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\";
        const std::string registry =
            "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\NetworkCards" +
            std::string(c.cardKey) + "]\r\n" + c.cardValues + services + c.service + "\\Parameters]\r\n" +
            Dword("Line0.SwitchStyle", c.switchStyle) + services + c.decoy + "\\Parameters]\r\n" +
            Dword("Line0.SwitchStyle", protocol::kSwitchNi1);
        AdapterFixture fixture(ConfigWithAdapters({c.adapter}), registry);
        ASSERT_TRUE(fixture.OpenDoc());
        // The number is checked apart from the switch type, so a failure tells whether the
        // numerals or the service lookup went wrong. No row expects the decoy's type, so reading
        // the wrong service shows in the second check.
        EXPECT_EQ(fixture.Doc().GetAdapterNumber(), c.adapterNumber);
        EXPECT_EQ(fixture.Doc().GetSwitchType(), c.switchType);
    }
}

TEST(Configuration, AReadingKeepsWhatAnEarlierOneFound)
{
    AdapterFixture fixture(FastConfig(), RegistryWithLine(Dword("Line0.SwitchStyle", 5)));
    ASSERT_TRUE(fixture.OpenDoc());
    ASSERT_EQ(fixture.Doc().GetSwitchType(), "NI1: National ISDN-1");
    // Changes the registry under an open document. Code 6 has no text: a fresh document would show
    // "Not Configured" for it, as in RegistryCases, but this one already holds the text for code
    // 5.
    platform::LoadRegistryText(RegistryWithLine(Dword("Line0.SwitchStyle", 6)), "test registry");
    fixture.Doc().OnInformation();
    EXPECT_EQ(fixture.Doc().GetSwitchType(), "NI1: National ISDN-1") << "a code without an entry changes nothing";
    // Asserted because the next line indexes the first entry.
    ASSERT_EQ(fixture.Ui().informationShown.size(), 1u);
    EXPECT_EQ(fixture.Ui().informationShown[0].switchType, "NI1: National ISDN-1");
}

TEST(Configuration, DirectoryNumberLayout)
{
    // The expected texts follow from three pieces: the first three characters, the last three of
    // the first six, and the last four. "abcde" gives abc, cde and bcde, so short numbers overlap,
    // while twelve characters lose the seventh and eighth.
    const struct {
        const char* number;
        const char* formatted;
    } cases[] = {
        {"abcdefghij", "abc - def - ghij"},
        {"abcdefg", "abc - def - defg"},
        {"", " -  - "},
        {"ab", "ab - ab - ab"},
        {"abcde", "abc - cde - bcde"},
        {"abcdefghijkl", "abc - def - ijkl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDirectoryNumber(c.number), c.formatted) << c.number;
}

TEST(StatisticsTexts, LastChangeAndCounters)
{
    // Ticks are hundredths of a second: 360000 to the hour, 6000 to the minute. Fractions are
    // dropped, so 5999 ticks show as 59 seconds, and minutes and seconds are padded with a blank
    // to two places. From 99 hours on the text is expected to be zero, which makes 98:59:59 the
    // last time before that limit.
    const struct {
        std::uint32_t ticks;
        const char* text;
    } cases[] = {
        {0, "0: 0: 0"},
        {360000 + 6000 + 100, "1: 1: 1"},
        {98 * 360000 + 59 * 6000 + 5999, "98:59:59"},
        {99 * 360000, "0: 0: 0"},
        {12 * 6000 + 34 * 100, "0:12:34"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatLastChange(c.ticks), c.text) << c.ticks;
    // The counter is unsigned but shown as a signed number, so values from 0x80000000 up come out
    // negative.
    EXPECT_EQ(FormatCounter(0x80000000u), "-2147483648");
    EXPECT_EQ(FormatCounter(42), "42");
}

TEST(StatisticsTexts, TypesAndTheFormsFields)
{
    std::uint8_t lineBlock[17] = {};
    lineBlock[16] = 'L';
    CLineStats line;
    line.CopyFrom(lineBlock);
    EXPECT_EQ(line.GetLineTypeText(), "ISDN U Interface");
    // The same object is filled again, so the empty text also proves that an unknown type letter
    // replaces the earlier type instead of leaving it.
    lineBlock[16] = 'X';
    line.CopyFrom(lineBlock);
    EXPECT_EQ(line.GetLineTypeText(), "");

    // The type character is the last of the 57 bytes. The numbers are set through their lowest
    // byte, the rest staying zero, so the expected 4 and 9 hold for low byte first.
    std::uint8_t linkBlock[57] = {};
    linkBlock[12] = 4;   // MTU 4
    linkBlock[36] = 9;   // out octets
    linkBlock[56] = '?';
    CLinkStats link1(1);
    link1.CopyFrom(linkBlock);
    CLinkStats link2(2);
    // The blocks come back in the order line, link 1, link 2, so index 1 is the filled link and
    // index 2 the untouched one.
    const auto blocks = BuildStatisticsTexts(line, link1, link2);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[1].heading, "Link 1 Statistics");
    ASSERT_EQ(blocks[1].fields.size(), 13u);
    EXPECT_EQ(blocks[1].fields[0].text, "ISDN signaling");
    EXPECT_EQ(blocks[1].fields[2].text, "4");
    EXPECT_EQ(blocks[1].fields[8].label, "Out Octets");
    EXPECT_EQ(blocks[1].fields[8].text, "9");
    // Never filled: zeros, an empty type and 0: 0: 0.
    EXPECT_EQ(blocks[2].fields[0].text, "");
    EXPECT_EQ(blocks[2].fields[1].text, "0: 0: 0");
    EXPECT_EQ(blocks[2].fields[12].text, "0");
}

}  // namespace
}  // namespace tovik::test
