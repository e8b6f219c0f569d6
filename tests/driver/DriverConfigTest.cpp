// The driver's parameters from the registry, and several adapters on one driver.

#include "tests/driver/DriverTestSupport.h"

#include "platform/Registry.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tovik::test {
namespace {

using namespace tovik::driver;

// Turns registry text into a DriverConfig and checks each layer of the result, then runs several
// adapters on one driver. The fixture's tests put text or a file into the registry through
// platform functions and read it back with LoadDriverConfig, which also reports unusable values as
// messages. That registry is shared by the whole process, so a test must load before it reads, and
// what it loaded is cleared afterwards. The last test leaves the registry aside: it builds its
// configuration by hand and drives three adapters through one client.
class DriverRegistry : public ::testing::Test {
protected:
    // The loaded keys live outside the fixture object, so without this reset a later test would
    // start with the keys of an earlier one.
    void TearDown() override { platform::ResetRegistry(); }
    // The ASSERT needs a void function and returns only from Load: after a failed load the calling
    // test is marked as failed but runs on.
    static void Load(const std::string& text) { ASSERT_TRUE(platform::LoadRegistryText(text, "test.reg")); }
};

// An adapter finds its line in steps: the numerals of its name are joined, they pick a
// NetworkCards key, and that key's VANumber picks the FennLine service. "Lab 2-3" gives 23, card
// 23 has VANumber 7, so its line comes from FennLine7. "Front desk 1" gives card 1, VANumber 1 and
// FennLine1.
TEST_F(DriverRegistry, ReadsEveryParameter)
{
    // A raw string keeps the backslashes of the key paths single. The dword values are
    // hexadecimal, while several of the checks below are decimal: 3e8 is 1000, 2a is 42 and 48f is
    // 1167.
    Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\NetworkCards\1]
"VANumber"="1"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\NetworkCards\23]
"VANumber"="7"

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\FennLine1\Parameters]
"Line0.SwitchStyle"=dword:00000005
"Line0.LogicalTerminals"=dword:00000002
"Line0.LTerm0.SPID"="0155512340"
"Line0.LTerm0.DN"="5551234"
"Line0.LTerm1.SPID"="0155512350"
"Line0.LTerm1.DN"="5551235"

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\FennLine7\Parameters]
"Line0.SwitchStyle"=dword:00000007
"Line0.LogicalTerminals"=dword:00000001
"Line0.TerminalManagement"=dword:00000001
"Line0.LTerm0.SPID"="0177"
"Line0.LTerm0.DN"="7000"

[HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\FennTav\Parameters]
"AdapterCount"=dword:00000002
"Adapter0.Name"="Front desk 1"
"Adapter1.Name"="Lab 2-3"
"Scenario"="idle"
"ReplayFile"="/tmp/x.log"
"ReplayLoop"=dword:00000001
"Speed"=dword:000003e8
"Seed"=dword:0000002a
"CallInterval"=dword:00000005
"CallDuration"=dword:00000006
"Fault.NoGsmOpenAnswer"=dword:00000001
"Fault.NoGsmCloseAnswer"=dword:00000001
"Fault.NoAnswerOpcode"=dword:00008800
"Fault.StatusCode"=dword:00000005
"Fault.StatusOpcode"=dword:00008d00
"Fault.StallWriteOpcode"=dword:00008b00
"Fault.FailReadAt"=dword:00000003
"Fault.ReadError"=dword:0000048f
"Fault.DropReadAt"=dword:00000004
"Fault.OversizeAnswerOpcode"=dword:00008900
"Fault.OpenResponse"=dword:00000002
"Fault.CloseResponse"=dword:00000003
"Fault.DeviceMissing"=dword:00000001
)");
    DriverConfig config = LoadDriverConfig();
    // Fatal on a wrong count, because the checks below index both adapters.
    ASSERT_EQ(config.adapters.size(), 2u);
    EXPECT_EQ(config.adapters[0].name, "Front desk 1");
    EXPECT_EQ(config.adapters[0].line.switchStyle, kSwitchNi1);
    EXPECT_EQ(config.adapters[0].line.logicalTerminals, 2u);
    // The second terminal is checked because it shows that the number in LTerm1 picks the array
    // element; its SPID differs from that of LTerm0.
    EXPECT_EQ(config.adapters[0].line.terminals[1].spid, "0155512350");
    EXPECT_EQ(config.adapters[0].line.terminals[1].directoryNumber, "5551235");
    EXPECT_EQ(config.adapters[1].name, "Lab 2-3");
    EXPECT_EQ(config.adapters[1].line.switchStyle, kSwitchAtt) << "numerals 23 select the card, VANumber 7 the line";
    EXPECT_EQ(config.adapters[1].line.logicalTerminals, 1u);
    EXPECT_EQ(config.adapters[1].line.terminalManagement, 1u);
    EXPECT_EQ(config.adapters[1].line.terminals[0].spid, "0177");

    EXPECT_EQ(config.scenario, ScenarioKind::Idle);
    EXPECT_EQ(config.replayFile, "/tmp/x.log");
    EXPECT_TRUE(config.replayLoop);
    EXPECT_EQ(config.speedPercent, 1000u);
    EXPECT_EQ(config.seed, 42u);
    EXPECT_EQ(config.callIntervalSeconds, 5u);
    EXPECT_EQ(config.callDurationSeconds, 6u);
    const FaultConfig& f = config.faults;
    EXPECT_TRUE(f.noGsmOpenAnswer);
    EXPECT_TRUE(f.noGsmCloseAnswer);
    EXPECT_EQ(f.noAnswerOpcode, 0x8800u);
    EXPECT_EQ(f.statusCode, 5u);
    EXPECT_EQ(f.statusOpcode, 0x8D00u);
    EXPECT_EQ(f.stallWriteOpcode, 0x8B00u);
    EXPECT_EQ(f.failReadAt, 3u);
    EXPECT_EQ(f.readError, 1167u);
    EXPECT_EQ(f.dropReadAt, 4u);
    EXPECT_EQ(f.oversizeAnswerOpcode, 0x8900u);
    EXPECT_EQ(f.openResponse, 2u);
    EXPECT_EQ(f.closeResponse, 3u);
    EXPECT_TRUE(f.deviceMissing);
}

// The first text names only the middle adapter, so adapters 0 and 2 must get the built-in name,
// numbered from one: index 2 becomes "FennTav Adapter 3".
TEST_F(DriverRegistry, MissingKeysAndValuesKeepTheDefaults)
{
    Load("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\FennTav\\Parameters]\n"
         "\"AdapterCount\"=dword:00000003\n\"Adapter1.Name\"=\"Spare 5\"\n\"Speed\"=\"fast\"\n");
    DriverConfig config = LoadDriverConfig();
    DriverConfig defaults;
    ASSERT_EQ(config.adapters.size(), 3u);
    EXPECT_EQ(config.adapters[0].name, "FennTav Adapter 1");
    EXPECT_EQ(config.adapters[1].name, "Spare 5");
    EXPECT_EQ(config.adapters[2].name, "FennTav Adapter 3");
    // The 5 in "Spare 5" points to a network card that was not loaded, so the line keeps the
    // values of a fresh LineConfig.
    EXPECT_EQ(config.adapters[1].line.switchStyle, LineConfig{}.switchStyle);
    EXPECT_EQ(config.speedPercent, defaults.speedPercent) << "a text where a number belongs is ignored";
    EXPECT_EQ(config.scenario, defaults.scenario);
    EXPECT_EQ(config.faults.readError, defaults.faults.readError);

    // Loading replaces what was there instead of adding to it: the AdapterCount of 3 from the
    // first text must be gone, which leaves the single default adapter.
    Load("REGEDIT4\n");
    config = LoadDriverConfig();
    ASSERT_EQ(config.adapters.size(), 1u);
    EXPECT_EQ(config.adapters[0].name, "FennTav Adapter 1");
}

// A scenario or replay file the driver cannot play is said, with the value and what it takes.
TEST_F(DriverRegistry, AScenarioOrReplayFileThatCannotBePlayedIsSaid)
{
    TempDir dir;
    // Five bytes of plain text exist as a file but are no trace log, so this case differs from the
    // missing file, which is not created at all.
    WriteFileBytes(dir.File("notes.log"), {'n', 'o', 't', 'e', 's'});
    WriteFileBytes(dir.File("good.log"), LogFile({AsciiRecord("up")}));
    const std::string missing = dir.File("missing.log").string();
    const struct {
        // Registry lines as they stand in the text, added below the Parameters key in the loop.
        std::string values;
        std::string message;  // empty: none
        ScenarioKind scenario;
    } cases[] = {
        {"\"Scenario\"=\"Busy\"\n",
         "The simulated driver's Scenario \"Busy\" is none it knows (Calls, BringUp, Idle, LineDown or Troubled); it plays Calls.",
         ScenarioKind::Calls},
        {"\"Scenario\"=\"linedown\"\n", "", ScenarioKind::LineDown},
        {"\"ReplayFile\"=\"" + missing + "\"\n",
         "The simulated driver's ReplayFile " + missing +
             " cannot be opened (No such file or directory); nothing is replayed and the trace stays empty.",
         ScenarioKind::Calls},
        {"\"ReplayFile\"=\"" + dir.File("notes.log").string() + "\"\n",
         "The simulated driver's ReplayFile " + dir.File("notes.log").string() +
             " is not a trace log; nothing is replayed and the trace stays empty.",
         ScenarioKind::Calls},
        {"\"ReplayFile\"=\"" + dir.File("good.log").string() + "\"\n", "", ScenarioKind::Calls},
    };
    // The lowercase "linedown" expects no message, so scenario names match without regard to case,
    // while the unknown "Busy" falls back to Calls. An unusable replay file leaves the scenario as
    // it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        Load("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\FennTav\\Parameters]\n" +
             c.values);
        // Created anew for each case and before the configuration is read, so that it holds the
        // messages of this one load.
        MessageCapture messages;
        EXPECT_EQ(LoadDriverConfig().scenario, c.scenario);
        // Comparing whole vectors also catches a second message, or one where none is due.
        EXPECT_EQ(messages.Messages(), c.message.empty() ? std::vector<std::string>{}
                                                         : std::vector<std::string>{c.message});
    }
}

// The count is hexadecimal 10, so 16 adapters are asked for and the list is cut to 8.
TEST_F(DriverRegistry, AtMostEightAdapters)
{
    Load("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\FennTav\\Parameters]\n"
         "\"AdapterCount\"=dword:00000010\n");
    EXPECT_EQ(LoadDriverConfig().adapters.size(), 8u);
}

TEST_F(DriverRegistry, TheShippedRegistryDescribesOneNationalIsdnAdapter)
{
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    // Must stop the test here, since building a std::string from a null pointer is undefined. The
    // variable has to be set in the environment of the test run.
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(platform::LoadRegistryFile(std::string(source) + "/res/registry.reg"));
    DriverConfig config = LoadDriverConfig();
    DriverConfig defaults = DefaultDriverConfig();
    ASSERT_EQ(config.adapters.size(), 1u);
    EXPECT_EQ(config.adapters[0].name, defaults.adapters[0].name);
    const LineConfig& line = config.adapters[0].line;
    EXPECT_EQ(line.switchStyle, kSwitchNi1);
    EXPECT_EQ(line.logicalTerminals, 2u);
    EXPECT_EQ(line.terminals[0].spid, "40855512340101");
    EXPECT_EQ(line.terminals[0].directoryNumber, "4085551234");
    EXPECT_EQ(line.terminals[1].spid, "40855512350101");
    EXPECT_EQ(line.terminals[1].directoryNumber, "4085551235");
    EXPECT_EQ(config.scenario, ScenarioKind::Calls);
    EXPECT_TRUE(config.replayFile.empty());
    EXPECT_EQ(config.speedPercent, 100u);
    EXPECT_FALSE(config.faults.deviceMissing);
    EXPECT_EQ(config.faults.statusCode, 0u);
}

// The session opens the first adapter itself; the second and third are opened here on the same
// client, each with its own connection number, and reads on one connection must not bring the
// traffic of another.
TEST(DriverAdapters, EachAdapterRunsItsOwnLine)
{
    DriverConfig config = FastConfig(ScenarioKind::Idle);
    LineConfig euro;
    euro.switchStyle = kSwitchEtsi;
    euro.logicalTerminals = 1;
    config.adapters = {AdapterConfig{"FennTav Adapter 1", LineConfig{}}, AdapterConfig{"FennTav Adapter 2", euro},
                       AdapterConfig{"FennTav Adapter 3", LineConfig{}}};
    DriverSession session(config);  // adapter 1, traced
    ASSERT_EQ(session.Names().size(), 3u);
    ASSERT_TRUE(session.EnableTrace(protocol::kTraceMaskDChannel));

    DriverClient& client = session.Client();
    std::uint32_t second = 0;
    // Starts at 1 so that the zero checked below must have come from the driver.
    std::uint32_t response = 1;
    ASSERT_EQ(client.OpenAdapter(session.Names()[1], second, response), 0u);
    ASSERT_EQ(response, 0u);
    auto send = [&](const std::vector<std::uint8_t>& message, std::uint16_t header) {
        return client.Write(second, message, header);
    };
    ASSERT_EQ(send(protocol::BuildGsmOpenMessage(), 12), 0u);
    ASSERT_EQ(send(protocol::BuildTraceControlMessage(protocol::kTraceMaskDChannel), 20), 0u);

    // Adapter 2: one terminal on a Euro ISDN line, no SPID.
    std::set<int> teis;
    bool spid = false;
    int answers = 0;
    // Reads on until a trace event is stamped later than 1500, which is 15 seconds of adapter
    // time. If the line falls silent before that, the read fails and the assertion ends the test.
    for (;;) {
        ReadMessage message;
        ASSERT_EQ(client.Read(second, message, protocol::kDriverTimeoutMs), 0u);
        // What is not a trace event answers one of the two writes above, the GSM open and the
        // trace control, hence the count of 2 after the loop.
        if (!tracefile::IsTraceEvent(message.Type())) {
            ++answers;
            continue;
        }
        auto event = AsTraceEvent(message);
        if (event->time > 1500)
            break;
        // 127 is the broadcast TEI and belongs to no single terminal. The automatically assigned
        // ones start at 64, so one terminal must leave exactly {64}.
        if (Tei(*event) != 127)
            teis.insert(Tei(*event));
        spid = spid || HasElement(*event, 0x3A);
    }
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(teis, (std::set<int>{64}));
    EXPECT_FALSE(spid);

    // Adapter 1 meanwhile: its own two terminals and their SPIDs, untouched by adapter 2's traffic.
    int endpointAnswers = 0;
    // The count goes up only for endpoint answers, because && skips the increment otherwise;
    // reading stops at the second, one for each terminal.
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) { return IsEndpointAnswer(e) && ++endpointAnswers == 2; }));

    // Adapter 3 was never opened: its line has not started.
    std::uint32_t third = 0;
    // Opening the adapter alone does not start its line. No GSM open is sent here, so the status
    // must still show layer 1 inactive.
    ASSERT_EQ(client.OpenAdapter(session.Names()[2], third, response), 0u);
    ASSERT_EQ(client.Write(third, protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16), 0u);
    ReadMessage status;
    ASSERT_EQ(client.Read(third, status, protocol::kDriverTimeoutMs), 0u);
    EXPECT_EQ(status.Data()[protocol::kLineStatusOffCode], protocol::kLineLayer1Inactive);
    // The index counts from zero, so 2 is the third adapter; its clock must still stand at 0.
    EXPECT_EQ(session.Driver().AdapterTime(2), 0u);
}

}  // namespace
}  // namespace tovik::test
