// The card status window and the statistics form on the simulated adapter, driven through the
// menus: opened and closed by their commands and by their close boxes, their texts with a driver
// that answers and with one that does not, and the statistics updates stopping on failures
// without a second request or a second box.

#include "tests/app/AppTestSupport.h"

#include "app/CStatsForm.h"
#include "app/CStatusFrame.h"
#include "app/CStatusSheet.h"
#include "app/QtText.h"
#include "connection/ConnectionTexts.h"
#include "connection/CTovikMonDoc.h"
#include "docview/CommandIds.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/MdiChildFrame.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace tovik::test {
namespace {

using namespace docview;


QString Text(const QWidget& parent, int controlId)
{
    const auto* label = parent.findChild<QLabel*>(QStringLiteral("value%1").arg(controlId));
    return label ? label->text() : QStringLiteral("<no control %1>").arg(controlId);
}

driver::DriverConfig WithFaults(void (*set)(driver::FaultConfig&))
{
    driver::DriverConfig config = FastConfig(driver::ScenarioKind::Calls);
    set(config.faults);
    return config;
}

class StatusWindowsTest : public AppFixture {
protected:
    using AppFixture::AppFixture;

    std::vector<app::CStatusFrame*> VisibleStatusFrames() const
    {
        std::vector<app::CStatusFrame*> frames;
        for (app::CStatusFrame* frame : m_main->findChildren<app::CStatusFrame*>())
            if (frame->isVisible())
                frames.push_back(frame);
        return frames;
    }
    app::CStatusFrame* StatusFrame() const
    {
        const std::vector<app::CStatusFrame*> frames = VisibleStatusFrames();
        return frames.size() == 1 ? frames.front() : nullptr;
    }
    app::CStatsForm* StatsForm() const
    {
        return m_main->m_pStatsFrame ? m_main->m_pStatsFrame->findChild<app::CStatsForm*>() : nullptr;
    }
    int Count(std::uint32_t opcode) { return static_cast<int>(std::ranges::count(SentOpcodes(), opcode)); }

    void SetUp() override { m_main = &Main(); }

    app::CMainFrame* m_main = nullptr;
};

TEST_F(StatusWindowsTest, CardStatusOpensAndClosesByCommandAndHidesByItsCloseBox)
{
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    // The simulated line comes up on both links a moment after the opening.
    ASSERT_TRUE(WaitFor([&] {
        std::string failure;
        std::string line;
        return document->GetCardStatus(failure, 2, connection::CardStatusTexts{&line}) == connection::kCardLayer3Active;
    }));

    ChooseMenuItem("&View", kCmdCardStatus);
    app::CStatusFrame* frame = StatusFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), "Card Status");
    EXPECT_TRUE(frame->isWindow());
    EXPECT_EQ(frame->parentWidget(), &Main());
    EXPECT_TRUE(document->IsStatusShown());
    EXPECT_TRUE(Action(kCmdCardStatus)->isChecked());
    EXPECT_TRUE(answerer.boxTexts.empty());
    // The simulated line is up on both links.
    EXPECT_EQ(Text(*frame, 1002), "Layer 3 active for all configured links");
    EXPECT_EQ(Text(*frame, 1003), "INFO 4");
    EXPECT_EQ(Text(*frame, 1004), "INFO 3");
    for (int id : {1008, 1009, 1010, 1011})
        EXPECT_FALSE(Text(*frame, id).startsWith("Unable")) << id << " " << Text(*frame, id).toStdString();
    ASSERT_NE(frame->Sheet(), nullptr);
    EXPECT_EQ(frame->Sheet()->count(), 3);
    EXPECT_EQ(frame->Sheet()->tabText(1), "Link 1");
    SaveScreenshot(*frame, "card-status.png");

    // The command again destroys it.
    QPointer<app::CStatusFrame> first = frame;
    ChooseMenuItem("&View", kCmdCardStatus);
    EXPECT_FALSE(document->IsStatusShown());
    EXPECT_FALSE(Action(kCmdCardStatus)->isChecked());
    EXPECT_TRUE(WaitFor([&] { return first.isNull(); }));

    // The close box only hides it; the next command makes a fresh one.
    ChooseMenuItem("&View", kCmdCardStatus);
    QPointer<app::CStatusFrame> second = StatusFrame();
    ASSERT_FALSE(second.isNull());
    second->close();
    ProcessEvents();
    EXPECT_FALSE(second.isNull());
    EXPECT_FALSE(second->isVisible());
    EXPECT_FALSE(document->IsStatusShown());
    EXPECT_FALSE(Action(kCmdCardStatus)->isChecked());
    ChooseMenuItem("&View", kCmdCardStatus);
    EXPECT_NE(StatusFrame(), nullptr);
    EXPECT_NE(StatusFrame(), second.data());
    EXPECT_TRUE(Action(kCmdCardStatus)->isChecked());
}

struct SilentCase {
    const char* name;
    void (*fault)(driver::FaultConfig&);
    std::vector<QString> boxes;
};

class CardStatusWithoutAnswers : public StatusWindowsTest, public ::testing::WithParamInterface<SilentCase> {
protected:
    CardStatusWithoutAnswers() : StatusWindowsTest(WithFaults(GetParam().fault)) {}
};

TEST_P(CardStatusWithoutAnswers, ShowsTheUnableToDetermineTexts)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    ASSERT_NE(OpenAdapterFromMenu(), nullptr);
    ChooseMenuItem("&View", kCmdCardStatus);
    app::CStatusFrame* frame = StatusFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(answerer.boxTexts, GetParam().boxes);
    EXPECT_EQ(Text(*frame, 1002), "Unable to determine status");
    EXPECT_EQ(Text(*frame, 1003), "Unable to determine signal");
    EXPECT_EQ(Text(*frame, 1004), "Unable to determine signal");
    for (int id : {1008, 1009, 1010, 1011})
        EXPECT_EQ(Text(*frame, id), "Unable to determine link state") << id;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CardStatusWithoutAnswers,
    ::testing::Values(
        // A refused status request is an error text: the window says the card does not respond.
        SilentCase{"refused",
                   [](driver::FaultConfig& f) { f.statusCode = 5, f.statusOpcode = protocol::kOpLineGetStatus; },
                   {"The card is not responding."}},
        // No answer at all: the request's own time-out box, and no error text.
        SilentCase{"late", [](driver::FaultConfig& f) { f.noAnswerOpcode = protocol::kOpLineGetStatus; },
                   {app::Latin1(connection::kLineStatusTimeoutText)}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(StatusWindowsTest, CardStatisticsTogglesOneMaximisedFormThatResetsAndRefreshes)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);  // the refresh period with it
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    const int zeroingsBefore = Count(protocol::kOpLinkZeroStatistics);

    ChooseMenuItem("&View", kCmdCardStatistics);
    app::CStatsForm* form = StatsForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Main().m_pStatsFrame->isMaximized());
    EXPECT_TRUE(Action(kCmdCardStatistics)->isChecked());
    EXPECT_TRUE(form->IsTimerRunning());
    EXPECT_TRUE(document->EnableStatsUpdate(-1));
    // Opening zeroed both links.
    EXPECT_EQ(Count(protocol::kOpLinkZeroStatistics) - zeroingsBefore, 2);
    EXPECT_EQ(form->Field(1012)->text(), "ISDN S/T Interface");
    for (int id = 1012; id <= 1039; ++id)
        EXPECT_FALSE(form->Field(id)->text().isEmpty()) << id;

    // The timer reads again.
    const int reads = Count(protocol::kOpLineGetStatistics);
    EXPECT_TRUE(WaitFor([&] { return Count(protocol::kOpLineGetStatistics) >= reads + 2; }));
    // Reset zeroes the links once more and reads.
    const int zeroings = Count(protocol::kOpLinkZeroStatistics);
    QTest::mouseClick(form->ResetButton(), Qt::LeftButton);
    EXPECT_EQ(Count(protocol::kOpLinkZeroStatistics) - zeroings, 2);
    EXPECT_TRUE(answerer.boxTexts.empty());
    Main().resize(900, 760);
    ProcessEvents();
    SaveScreenshot(Main(), "statistics-window.png");

    // The command again closes it; the adapter window stays.
    ChooseMenuItem("&View", kCmdCardStatistics);
    EXPECT_TRUE(WaitFor([&] { return Main().m_pStatsFrame.isNull(); }));
    EXPECT_FALSE(Action(kCmdCardStatistics)->isChecked());
    EXPECT_FALSE(document->EnableStatsUpdate(-1));
    ASSERT_NE(Main().CurrentFrame(), nullptr);

    // Its own close box clears the check mark too.
    ChooseMenuItem("&View", kCmdCardStatistics);
    ASSERT_NE(StatsForm(), nullptr);
    Main().m_pStatsFrame->close();
    EXPECT_TRUE(WaitFor([&] { return Main().m_pStatsFrame.isNull(); }));
    Main().RefreshStates();
    EXPECT_FALSE(Action(kCmdCardStatistics)->isChecked());
    EXPECT_EQ(Main().m_bStatsShown, 0);
    EXPECT_TRUE(answerer.boxTexts.empty());
}

class StatisticsWithOneLink : public StatusWindowsTest {
protected:
    StatisticsWithOneLink()
        : StatusWindowsTest(FastConfig(driver::ScenarioKind::Calls),
                            RegistryWithLine("\"Line0.SwitchStyle\"=dword:00000005\r\n"
                                             "\"Line0.LogicalTerminals\"=dword:00000001\r\n"))
    {
    }
};

TEST_F(StatisticsWithOneLink, NeverAsksForLink2AndShowsItEmpty)
{
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetLinks(), 1u);
    const int lineReads = Count(protocol::kOpLineGetStatistics);
    const int linkReads = Count(protocol::kOpLinkGetStatistics);
    const int linkZeroings = Count(protocol::kOpLinkZeroStatistics);
    ChooseMenuItem("&View", kCmdCardStatistics);
    app::CStatsForm* form = StatsForm();
    ASSERT_NE(form, nullptr);
    // Two readings (the reset's and the first update's), one link each; one link zeroed.
    EXPECT_EQ(Count(protocol::kOpLineGetStatistics) - lineReads, 2);
    EXPECT_EQ(Count(protocol::kOpLinkGetStatistics) - linkReads, 2);
    EXPECT_EQ(Count(protocol::kOpLinkZeroStatistics) - linkZeroings, 1);
    EXPECT_FALSE(form->Field(1014)->text().isEmpty());
    EXPECT_EQ(form->Field(1027)->text(), "");
    EXPECT_EQ(form->Field(1028)->text(), "0: 0: 0");
    for (int id = 1029; id <= 1039; ++id)
        EXPECT_EQ(form->Field(id)->text(), "0") << id;
}

TEST_F(StatusWindowsTest, CardStatisticsWithoutAnAdapterWindowFails)
{
    Action(kCmdCardStatistics)->trigger();
    ProcessEvents();
    EXPECT_EQ(answerer.boxTexts, std::vector<QString>{"Command failed."});
    EXPECT_EQ(Main().m_pStatsFrame, nullptr);
    EXPECT_EQ(Main().m_bStatsShown, 0);
}

struct FailingReadCase {
    const char* name;
    void (*fault)(driver::FaultConfig&);
    // The boxes of the opening: each stop shows its text once.
    std::vector<QString> boxes;
};

class StatisticsWithFailingReads : public StatusWindowsTest, public ::testing::WithParamInterface<FailingReadCase> {
protected:
    StatisticsWithFailingReads() : StatusWindowsTest(WithFaults(GetParam().fault)) {}
};

TEST_P(StatisticsWithFailingReads, StopTheTimerAndReportEachStopOnce)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    ChooseMenuItem("&View", kCmdCardStatistics);
    app::CStatsForm* form = StatsForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsTimerRunning());
    EXPECT_FALSE(document->EnableStatsUpdate(-1));
    // Several periods later: no more reads, no more boxes.
    const int reads = Count(protocol::kOpLineGetStatistics);
    QTest::qWait(static_cast<int>(platform::ScaledTimeout(5000)) * 4);
    EXPECT_EQ(Count(protocol::kOpLineGetStatistics), reads);
    EXPECT_EQ(answerer.boxTexts, GetParam().boxes);
    EXPECT_TRUE(Action(kCmdCardStatistics)->isChecked());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StatisticsWithFailingReads,
    ::testing::Values(
        // A link read refused closes the connection: the reset's reading stops with the text, the
        // first update's reading then fails without one.
        FailingReadCase{"link_refused",
                        [](driver::FaultConfig& f) { f.statusCode = 5, f.statusOpcode = protocol::kOpLinkGetStatistics; },
                        {"TavLinkGetStatus Response 5"}},
        // A line read refused keeps the connection: the reset's reading and the first update's
        // reading stop once each.
        FailingReadCase{"line_refused",
                        [](driver::FaultConfig& f) { f.statusCode = 5, f.statusOpcode = protocol::kOpLineGetStatistics; },
                        {"TavLineGetStatus Response 5", "TavLineGetStatus Response 5"}},
        // No answer: the time-out box, then the updates stop without a message.
        FailingReadCase{"line_late",
                        [](driver::FaultConfig& f) { f.noAnswerOpcode = protocol::kOpLineGetStatistics; },
                        {"TavLineGetStatistics response timed out"}}),
    [](const auto& param) { return std::string(param.param.name); });

class StatisticsTickDuringTimeOut : public StatusWindowsTest {
protected:
    StatisticsTickDuringTimeOut()
        : StatusWindowsTest(
              WithFaults([](driver::FaultConfig& f) { f.noAnswerOpcode = protocol::kOpLineTraceControl; }))
    {
    }
};

TEST_F(StatisticsTickDuringTimeOut, StartsNoSecondRequestWhileTheBoxIsOpen)
{
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    ChooseMenuItem("&View", kCmdCardStatistics);
    ASSERT_NE(StatsForm(), nullptr);
    ASSERT_TRUE(StatsForm()->IsTimerRunning());
    // Back to the trace window: its D Channel Trace waits for an answer that never comes, and
    // the time-out box stays open for several refresh periods.
    Main().MdiArea()->activatePreviousSubWindow();
    ProcessEvents();
    answerer.boxDelayMs = static_cast<int>(platform::ScaledTimeout(5000)) * 4;
    answerer.buttons = {QMessageBox::No};
    ChooseMenuItem("&Trace", kCmdDChannelTrace);
    // Nothing was sent after the trace request that went unanswered.
    const std::vector<std::uint32_t> sent = SentOpcodes();
    const auto traceRequest = std::ranges::find(sent, protocol::kOpLineTraceControl);
    ASSERT_NE(traceRequest, sent.end());
    EXPECT_EQ(std::count(traceRequest + 1, sent.end(), protocol::kOpLineGetStatistics), 0);
    EXPECT_EQ(answerer.boxTexts,
              (std::vector<QString>{app::Latin1(connection::kRestartTraceQuestion),
                                    app::Latin1(connection::kDriverNotRespondingText),
                                    app::Latin1(connection::kCouldNotStartTraceText)}));
    EXPECT_FALSE(document->IsConnectionOpen());
}

}  // namespace
}  // namespace tovik::test
