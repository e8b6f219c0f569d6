// The diagnostics report, byte for byte against files checked by hand, and its failures.

#include "tests/connection/ConnectionTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tovik::test {
namespace {

using namespace tovik::connection;

// Runs the save-diagnostics command of an adapter document and compares the written report with
// stored text files. Each test builds an AdapterFixture from a driver scenario, opens its
// document, then either issues the command, with or without a queued dialog answer, or writes the
// report straight to a path. Outcomes are read back from the disk, the recorded dialogs, the
// recorded messages and the commands sent to the driver.
std::filesystem::path Golden(const std::string& name)
{
    // Without the variable the path is relative to the working directory, so the tests then have
    // to start in the source root.
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests/connection/golden" / name;
}

// The terminal count is 1 although values for LTerm1 stand here too. The case built on this text
// expects the one-link report, so the count decides and not the presence of a second SPID and DN.
std::string OneTerminalAtt()
{
    return "\"Line0.SwitchStyle\"=dword:00000007\r\n"
           "\"Line0.LogicalTerminals\"=dword:00000001\r\n"
           "\"Line0.TerminalManagement\"=dword:00000001\r\n"
           "\"Line0.LTerm0.SPID\"=\"0177\"\r\n"
           "\"Line0.LTerm0.DN\"=\"7000\"\r\n"
           "\"Line0.LTerm1.SPID\"=\"0178\"\r\n"
           "\"Line0.LTerm1.DN\"=\"7001\"\r\n";
}

TEST(Diagnostics, ReportsMatchTheirGoldenFiles)
{
    const struct {
        const char* golden;
        std::string registry;
    } cases[] = {
        {"diag_two_links.txt", RegistryWithLine(TwoTerminalValues())},
        {"diag_one_link.txt", RegistryWithLine(OneTerminalAtt())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        AdapterFixture fixture(FastConfig(driver::ScenarioKind::LineDown), c.registry);
        ASSERT_TRUE(fixture.OpenDoc());
        const auto report = fixture.Dir().File("report.txt");
        fixture.Ui().saveChoices.push_back(SaveFileChoice{report.string(), 1});
        fixture.Doc().OnSaveDiagnostics();
        ASSERT_EQ(fixture.Ui().saveDialogs.size(), 1u);
        const SaveFileDialog& dialog = fixture.Ui().saveDialogs[0];
        EXPECT_EQ(dialog.defaultExtension, "txt");
        EXPECT_EQ(dialog.initialName, "FennDiag.txt");
        EXPECT_EQ(dialog.filter, "Diagnostic files (*.txt)|*.txt|All files (*.*)|*.*||");
        EXPECT_TRUE(dialog.promptOverwrite);
        EXPECT_TRUE(dialog.hideReadOnly);
        EXPECT_EQ(ReadFileText(report), ReadFileText(Golden(c.golden)));
        EXPECT_TRUE(fixture.Ui().messages.empty());
    }
}

TEST(Diagnostics, AClosedConnectionAndNoRegistryGiveThePresetTexts)
{
    // The registry text is a bare header line without a single value.
    AdapterFixture fixture(FastConfig(), "REGEDIT4\r\n");
    ASSERT_TRUE(fixture.OpenDoc());
    std::string failure;
    fixture.Doc().CloseConnection(failure);
    const auto report = fixture.Dir().File("report.txt");
    ASSERT_TRUE(fixture.Doc().WriteDiagnostics(report.string()));
    EXPECT_EQ(ReadFileText(report), ReadFileText(Golden("diag_no_registry_closed.txt")));
}

TEST(Diagnostics, CancelWritesNothing)
{
    AdapterFixture fixture(FastConfig());
    ASSERT_TRUE(fixture.OpenDoc());
    // Clearing the tap drops the commands of the opening. An opcode seen after this point would
    // mean the adapter was queried for report data although no save choice is queued and the
    // dialog is cancelled.
    fixture.Driver().Tap().Clear();
    fixture.Doc().OnSaveDiagnostics();
    EXPECT_TRUE(fixture.SentOpcodes().empty());
    EXPECT_TRUE(fixture.Ui().messages.empty());
}

TEST(Diagnostics, FileFailuresNameTheFile)
{
    AdapterFixture fixture(FastConfig(driver::ScenarioKind::LineDown));
    ASSERT_TRUE(fixture.OpenDoc());
    const std::string missing = fixture.Dir().File("no/such/dir/report.txt").string();
    EXPECT_FALSE(fixture.Doc().WriteDiagnostics(missing));
    ASSERT_EQ(fixture.Ui().MessageTexts().size(), 1u);
    EXPECT_EQ(fixture.Ui().MessageTexts()[0], "The file " + missing + "\ncould not be opened.");

    // A disk that fills up: the process may write no more than 100 bytes into a file. The earlier
    // report of that name stays as it was, and nothing else is left in the directory.
    const std::string report = fixture.Dir().File("report.txt").string();
    ASSERT_TRUE(fixture.Doc().WriteDiagnostics(report));
    const std::string earlier = ReadFileText(report);
    // A report of 100 bytes or fewer would fit under the limit below, and the failing write could
    // not be provoked.
    ASSERT_GT(earlier.size(), 100u);
    // Names are compared as well as contents, because a partly written file under another name
    // would show only here.
    const auto before = DirectoryNames(fixture.Dir().Path());
    {
        FileSizeLimit limit(100);
        EXPECT_FALSE(fixture.Doc().WriteDiagnostics(report));
    }
    ASSERT_EQ(fixture.Ui().MessageTexts().size(), 2u);
    EXPECT_EQ(fixture.Ui().MessageTexts()[1], "The file " + report + "\ncould not be written completely.");
    EXPECT_EQ(ReadFileText(report), earlier);
    EXPECT_EQ(DirectoryNames(fixture.Dir().Path()), before);
}

}  // namespace
}  // namespace tovik::test
