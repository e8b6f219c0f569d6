// View > Information: the "Adapter Information" sheet with its configuration page (terminal
// management only for an AT&T switch type) and its product page (versions from the files in the
// system directory, placeholders where a file or value is missing, never the firmware row).

#include "tests/app/AppTestSupport.h"

#include "app/CConfigurePage.h"
#include "app/InformationDialog.h"
#include "connection/CTovikMonDoc.h"
#include "docview/CommandIds.h"
#include "tools/VersionImage.h"
#include "tests/views/ViewsTestSupport.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace tovik::test {
namespace {

using namespace docview;
using tools::PeImage;

// Runs one test body over two cases, each holding both its inputs and the texts expected from
// them. Registry turns the inputs into the registry text the adapter starts from, and the fixture
// prepares a system directory with or without version files. The body opens an adapter, then the
// sheet, and a queued handler reads the labels by object name on both pages before it presses OK.
struct InformationCase {
    const char* name;
    const char* switchValues;  // the registry values besides the terminals
    bool withFiles;
    QString switchType;
    QString termMgmt;
    bool termMgmtShown;
    QStringList versions;  // 1012, 1210, 1207, 1206
};

// switchValues goes straight in front of the terminal lines, so it has to end with its own line
// break. The terminals are the same in both cases, which is why the test can check fixed numbers.
std::string Registry(const InformationCase& c)
{
    return RegistryWithLine(std::string(c.switchValues) +
                            "\"Line0.LogicalTerminals\"=dword:00000002\r\n"
                            "\"Line0.LTerm0.SPID\"=\"40855512340101\"\r\n"
                            "\"Line0.LTerm0.DN\"=\"4085551234\"\r\n"
                            "\"Line0.LTerm1.SPID\"=\"40855512350101\"\r\n"
                            "\"Line0.LTerm1.DN\"=\"4085551235\"\r\n");
}

// A missing label gives a text such as "<no value1012>", so the failed comparison names the
// widget.
QString Text(const QWidget& parent, const QString& name)
{
    const auto* label = parent.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}


class InformationSheetTest : public AppFixture, public ::testing::WithParamInterface<InformationCase> {
protected:
    // gtest sets the parameter before it constructs the fixture, so GetParam already works in the
    // initializer list. AppFixture is built before this body runs: the files and the variable come
    // after it, but before the test opens the sheet.
    InformationSheetTest() : AppFixture(FastConfig(driver::ScenarioKind::Calls), Registry(GetParam()))
    {
        if (GetParam().withFiles) {
            std::filesystem::create_directories(m_system.File("drivers"));
            WriteFileBytes(m_system.File("fennisdn.dll"),
                           PeImage({{"FileVersion", "4.0.2.17"}, {"ProductVersion", "4.0.2"}}));
            WriteFileBytes(m_system.File("drivers/fenntav.sys"), PeImage({{"FileVersion", "2.5"}}));
            // fennline.sys has version information, but no FileVersion in it.
            WriteFileBytes(m_system.File("drivers/fennline.sys"), PeImage({{"ProductVersion", "9"}}));
        }
        ::setenv("TOVIK_SYSTEM_DIR", m_system.Path().c_str(), 1);
    }
    // The environment belongs to the whole process, so without this later tests would still be
    // pointed at this test's directory. The body runs before m_system is destroyed.
    ~InformationSheetTest() override { ::unsetenv("TOVIK_SYSTEM_DIR"); }

    TempDir m_system;
};

TEST_P(InformationSheetTest, ShowsTheConfigurationAndTheProductVersions)
{
    const InformationCase& c = GetParam();
    ASSERT_NE(OpenAdapterFromMenu(), nullptr);
    bool seen = false;
    answerer.dialogs.push_back([&](QDialog& dialog) {
        auto* sheet = qobject_cast<app::CInformationSheet*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        seen = true;
        EXPECT_EQ(dialog.windowTitle(), "Adapter Information");
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QTabWidget* tabs = sheet->Tabs();
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), "Configuration Info");
        EXPECT_EQ(tabs->tabText(1), "Product Info");
        EXPECT_EQ(tabs->currentIndex(), 0);

        QWidget& config = *tabs->widget(0);
        EXPECT_EQ(Text(config, "value1000"), c.switchType);
        // The text is compared even where the label is hidden: the second case expects "Not
        // Configured" in a label that must not be visible.
        EXPECT_EQ(Text(config, "value1001"), c.termMgmt);
        EXPECT_EQ(config.findChild<QLabel*>("label1006")->isVisible(), c.termMgmtShown);
        EXPECT_EQ(config.findChild<QLabel*>("value1001")->isVisible(), c.termMgmtShown);
        // The ten digits of the DN are split 3-3-4, so 4085551234 becomes "408 - 555 - 1234"; the
        // SPID is shown unchanged.
        EXPECT_EQ(Text(config, "value1002"), "408 - 555 - 1234");
        EXPECT_EQ(Text(config, "value1003"), "40855512340101");
        EXPECT_EQ(Text(config, "value1004"), "408 - 555 - 1235");
        EXPECT_EQ(Text(config, "value1005"), "40855512350101");
        if (c.withFiles)
            SaveScreenshot(dialog, "information-configuration.png");

        // isVisible is false for everything on a tab page that is not current. Without this switch
        // the two checks for the hidden firmware row would pass whatever the page did.
        tabs->setCurrentIndex(1);
        ProcessEvents();
        QWidget& product = *tabs->widget(1);
        EXPECT_EQ((QStringList{Text(product, "value1012"), Text(product, "value1210"), Text(product, "value1207"),
                               Text(product, "value1206")}),
                  c.versions);
        EXPECT_FALSE(product.findChild<QLabel*>("value1205")->isVisible());
        EXPECT_FALSE(product.findChild<QLabel*>("firmwareLabel")->isVisible());
        if (c.withFiles)
            SaveScreenshot(dialog, "information-product.png");
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    ChooseMenuItem("&View", kCmdInformation);
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Both cases set TerminalManagement to 1, yet only the first expects "Enabled", so the difference
// comes from SwitchStyle. With files, value1207 still shows the placeholder "Driver version",
// because fennline.sys has no FileVersion, while value1206 shows the 2.5 of fenntav.sys. Without
// files both show the placeholder, and the first two rows fall back to 3.1.3 and 1.28. The lambda
// puts the case's name into the test's name, so names may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Switches, InformationSheetTest,
    ::testing::Values(
        InformationCase{"ATT_with_files",
                        "\"Line0.SwitchStyle\"=dword:00000007\r\n\"Line0.TerminalManagement\"=dword:00000001\r\n",
                        true,
                        "ATT: AT&T ESS 5",
                        "Enabled",
                        true,
                        {"4.0.2", "4.0.2.17", "Driver version", "2.5"}},
        InformationCase{"ETSI_without_files",
                        "\"Line0.SwitchStyle\"=dword:00000002\r\n\"Line0.TerminalManagement\"=dword:00000001\r\n",
                        false,
                        "ETSI: Euro ISDN",
                        "Not Configured",
                        false,
                        {"3.1.3", "1.28", "Driver version", "Driver version"}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tovik::test
