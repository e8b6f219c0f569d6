// The ladder of one call, as text (golden files) and as an SVG picture.

#include "tests/analysis/TraceScript.h"
#include "tests/support/Golden.h"

#include "analysis/CallLadder.h"
#include "analysis/LadderSvg.h"
#include "analysis/LadderText.h"
#include "analysis/TraceAnalysis.h"

#include <gtest/gtest.h>

namespace tovik::analysis {
namespace {

using test::Nt;
using test::Te;

class LadderTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::AppendScript(
            m_buffer,
            {
                Te(0, "00 81 00 00 08 01 01 05 04 03 80 90 A2 18 01 83 6C 0B 81 34 30 38 35 35 35 31 32 33 34 "
                      "70 0B 80 32 31 32 35 35 35 30 31 34 37"),           // 0 SETUP
                Nt(8, "00 81 01 02"),                                    // 1 RR
                Nt(12, "02 81 00 02 08 01 81 02 18 01 89"),              // 2 CALL PROCEEDING
                Te(15, "02 81 01 02"),                                   // 3 RR
                Nt(150, "02 81 02 02 08 01 81 01 34 01 01"),             // 4 ALERTING
                Nt(600, "02 81 04 02 08 01 81 07"),                      // 5 CONNECT
                Te(605, "00 81 02 06 08 01 01 0F"),                      // 6 CONNECT ACKNOWLEDGE
                Te(1000, "00 85 00 00 08 00 7B"),                        // 7 another link
                Te(2605, "00 81 04 06 08 01 01 45 08 02 80 90"),         // 8 DISCONNECT
                Nt(2610, "02 81 06 06 08 01 81 4D"),                     // 9 RELEASE
                Te(2615, "00 81 06 08 08 01 01 5A"),                     // 10 RELEASE COMPLETE
                Nt(2620, "00 81 01 08"),                                 // 11 RR after the call
            });
        m_analysis.Follow(m_buffer);
    }

    trace::CTraceBuffer m_buffer;
    TraceAnalysis m_analysis{{{"4085551234", "40855512340101"}}};
};

TEST_F(LadderTest, TextFormMatchesItsGoldenFile)
{
    test::CompareWithGoldenFile(LadderText(BuildCallLadder(m_analysis, m_buffer, 1, false)), "analysis",
                                "ladder-messages.txt");
    test::CompareWithGoldenFile(LadderText(BuildCallLadder(m_analysis, m_buffer, 1, true)), "analysis",
                                "ladder-frames.txt");
}

TEST_F(LadderTest, LayerTwoFramesStayOnTheCallsLinkAndWithinTheCall)
{
    const CallLadder ladder = BuildCallLadder(m_analysis, m_buffer, 1, true);
    std::vector<int> records;
    for (const LadderStep& step : ladder.steps)
        records.push_back(step.record);
    EXPECT_EQ(records, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_TRUE(ladder.steps[1].layer2);
    EXPECT_EQ(ladder.steps[1].from, Side::Network);
    EXPECT_EQ(ladder.steps[1].detail, "N(R) 1");
}

TEST_F(LadderTest, NoSuchCallGivesAnEmptyLadder)
{
    for (int call : {0, 2, -1})
        EXPECT_TRUE(BuildCallLadder(m_analysis, m_buffer, call, true).steps.empty()) << call;
}

TEST_F(LadderTest, SvgDrawsOneArrowPerStepAndEscapesTheTexts)
{
    CallLadder ladder = BuildCallLadder(m_analysis, m_buffer, 1, false);
    ladder.steps[0].detail = "A<B & \"C\" \xE9";
    const std::string svg = LadderSvg(ladder);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    std::size_t arrows = 0;
    for (std::size_t at = 0; (at = svg.find("marker-end=", at)) != std::string::npos; ++at)
        ++arrows;
    EXPECT_EQ(arrows, ladder.steps.size());
    EXPECT_NE(svg.find(">A&lt;B &amp; &quot;C&quot; \xC3\xA9</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">CONNECT ACKNOWLEDGE</text>"), std::string::npos);
}

}  // namespace
}  // namespace tovik::analysis
