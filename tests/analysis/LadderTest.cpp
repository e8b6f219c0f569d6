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

// Builds a trace of one answered outgoing call and its analysis, from which the tests draw a
// ladder by call number 1. The ladder is checked as text, as a list of steps and as a picture.
class LadderTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::AppendScript(m_buffer, test::AnsweredOutgoingCall());
        m_analysis.Follow(m_buffer);
    }

    trace::CTraceBuffer m_buffer;
    TraceAnalysis m_analysis{{{"4085551234", "40855512340101"}}};
};

TEST_F(LadderTest, TextFormMatchesItsGoldenFile)
{
    // The last argument of BuildCallLadder decides whether layer 2 frames join the messages, so
    // each setting has its own golden file.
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
    // The exact list checks the order as well as the choice of records: 7 is left out, and nothing
    // after 10 is taken in.
    EXPECT_EQ(records, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10}));
    EXPECT_TRUE(ladder.steps[1].layer2);
    EXPECT_EQ(ladder.steps[1].from, Side::Network);
    // N(R) names the next frame expected, so 1 acknowledges the frame with N(S) 0.
    EXPECT_EQ(ladder.steps[1].detail, "N(R) 1");
}

TEST_F(LadderTest, NoSuchCallGivesAnEmptyLadder)
{
    // Call numbers start at 1 and the trace holds one call, so these values lie just below, just
    // above and far outside the range.
    for (int call : {0, 2, -1})
        EXPECT_TRUE(BuildCallLadder(m_analysis, m_buffer, call, true).steps.empty()) << call;
}

TEST_F(LadderTest, SvgDrawsOneArrowPerStepAndEscapesTheTexts)
{
    CallLadder ladder = BuildCallLadder(m_analysis, m_buffer, 1, false);
    // E9 is a lone Latin-1 octet and not valid UTF-8. The picture must hold C3 A9 in its place.
    ladder.steps[0].detail = "A<B & \"C\" \xE9";
    const std::string svg = LadderSvg(ladder);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    std::size_t arrows = 0;
    // Stepping one past each hit keeps find from returning the same polygon again. The count holds
    // only while polygons are used for nothing but arrow heads.
    for (std::size_t at = 0; (at = svg.find("<polygon ", at)) != std::string::npos; ++at)
        ++arrows;
    EXPECT_EQ(arrows, ladder.steps.size());
    // The enclosing > and </text> make this match the whole text of an element rather than a part
    // of it.
    EXPECT_NE(svg.find(">A&lt;B &amp; &quot;C&quot; \xC3\xA9</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find(">CONNECT ACKNOWLEDGE</text>"), std::string::npos);
}

}  // namespace
}  // namespace tovik::analysis
