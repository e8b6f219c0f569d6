// The filter grammar: expressions with the rows they select, and bad expressions with where and
// why they fail.

#include "tests/analysis/TraceScript.h"

#include "analysis/TraceAnalysis.h"
#include "analysis/TraceFilter.h"

#include <gtest/gtest.h>

namespace tovik::analysis {
namespace {

using test::Nt;
using test::Te;

// Sets up ten records of different kinds and selects among them with compiled filters. The rows
// expected by the tests are the positions in this script, where the SETUPs at 3 and 7 open calls 1
// and 2 and row 8 is a text line without a frame.
class TraceFilterTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::AppendScript(m_buffer, {
                                         Nt(0, "FE FF 03 0F 12 34 02 81"),                    // 0 ID_ASN
                                         Te(10, "00 81 7F"),                                   // 1 SABME
                                         Nt(12, "00 81 73"),                                   // 2 UA
                                         Te(100, "00 81 00 00 08 01 01 05 04 02 80 90 70 04 80 31 32 33"),  // 3 SETUP
                                         Nt(110, "02 81 00 02 08 01 81 02 18 01 89"),          // 4 CALL PROCEEDING
                                         Nt(200, "02 81 02 02 08 01 81 45 08 02 80 91"),       // 5 DISCONNECT 17
                                         Te(205, "02 81 01 04"),                               // 6 RR
                                         Nt(300, "02 FF 03 08 01 02 05 04 03 80 90 A2"),       // 7 SETUP, broadcast
                                         test::Ascii(301, "L1: activated (F7)"),               // 8
                                         Te(310, "00 83 00 00 08 01 82 01"),                   // 9 ALERTING, TEI 65
                                     });
        m_analysis.Follow(m_buffer);
    }

    // Returns the rows a filter accepts, in rising order. The analysis is handed along because
    // tests on call numbers cannot be decided from the record alone.
    std::vector<int> Select(const TraceFilter& filter) const
    {
        std::vector<int> rows;
        for (int i = 0; i < m_buffer.GetRecordCount(); ++i) {
            if (filter.Matches(*m_buffer.RecordAt(i), i, &m_analysis))
                rows.push_back(i);
        }
        return rows;
    }

    trace::CTraceBuffer m_buffer;
    // Made without configured terminals, since the expressions tested here do not depend on them.
    TraceAnalysis m_analysis;
};

TEST_F(TraceFilterTest, ExpressionsSelectTheirRows)
{
    // The crv rows show the flag bit: octet 01 reads as O00001, octet 81 as D00001, and a plain 1
    // takes both. The word busy finds row 5 through the decoded name of cause 17. Row 0 is not
    // under tei=64, because the frame that assigns TEI 64 is itself addressed to TEI 127.
    const struct {
        // Terms side by side are joined as if by "and", which binds tighter than "or". So
        // "msg=SETUP or src=NT and tei=64" gives 3 and 7 plus 2, 4 and 5. Taking "or" first would
        // lose row 7, whose TEI is 127.
        const char* expression;
        // A negated test also accepts rows that lack the field: src!=NT includes text row 8, just
        // as "not src=NT" does.
        std::vector<int> rows;
    } cases[] = {
        {"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"   ", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"crv=D00001", {4, 5}},
        {"crv=O00001", {3}},
        {"crv=1", {3, 4, 5}},
        {"tei=64", {1, 2, 3, 4, 5, 6}},
        {"tei=127", {0, 7}},
        {"sapi=63", {0}},
        {"msg=SETUP", {3, 7}},
        {"MSG=setup", {3, 7}},
        {"msg=\"CALL PROCEEDING\"", {4}},
        {"msg=call_proceeding", {4}},
        {"msg=ID_ASN", {0}},
        {"src=NT", {0, 2, 4, 5, 7}},
        {"src=te", {1, 3, 6, 9}},
        {"cause=17", {5}},
        {"cause=16", {}},
        {"call=2", {7, 9}},
        {"call=1", {3, 4, 5}},
        {"frame=SABME", {1}},
        {"frame=ua", {2}},
        {"busy", {5}},
        {"\"user busy\"", {5}},
        {"activated", {8}},
        {"msg=SETUP and src=NT", {7}},
        {"msg=SETUP or cause=17", {3, 5, 7}},
        {"not src=NT", {1, 3, 6, 8, 9}},
        {"src!=NT", {1, 3, 6, 8, 9}},
        {"tei=64 (msg=SETUP or msg=DISCONNECT)", {3, 5}},
        {"not (tei=64 or tei=127)", {8, 9}},
        {"msg=SETUP or src=NT and tei=64", {2, 3, 4, 5, 7}},
        {"NOT tei=64 AND src=TE", {9}},
        {"not not call=1", {3, 4, 5}},
    };
    for (const auto& c : cases) {
        FilterError error;
        const auto filter = TraceFilter::Compile(c.expression, &error);
        // Stops before an empty filter is used, and shows where and why compiling failed.
        ASSERT_TRUE(filter) << c.expression << ": " << error.offset << " " << error.message;
        EXPECT_EQ(Select(*filter), c.rows) << c.expression;
    }
}

TEST_F(TraceFilterTest, CallTestsNeedTheAnalysis)
{
    const auto filter = TraceFilter::Compile("call=1");
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter->UsesCalls());
    // Record 3 belongs to call 1 and matches when the analysis is given, so the missing analysis
    // alone makes this false.
    EXPECT_FALSE(filter->Matches(*m_buffer.RecordAt(3), 3, nullptr));
    EXPECT_FALSE(TraceFilter::Compile("tei=64")->UsesCalls());
}

// Needs no trace, since these expressions fail before any record is looked at.
TEST(TraceFilterErrors, SayWhereAndWhy)
{
    const struct {
        const char* expression;
        // Counted from 0 in the expression. A missing part is reported where it should have stood,
        // so "tei=" gives 4, its length, while a bad value is reported at its first character. For
        // an unclosed parenthesis the offset is the end of the text, and the message names the
        // place of the opening one.
        std::size_t offset;
        // Compared word for word, so a change of wording in the parser has to be made here too.
        const char* message;
    } cases[] = {
        {"tei=", 4, "tei needs a value after '='"},
        {"tei!=", 5, "tei needs a value after '!='"},
        {"tei=300", 4, "tei takes a number from 0 to 127"},
        {"sapi=64", 5, "sapi takes a number from 0 to 63"},
        {"call=0", 5, "call takes a number from 1 to 999999999"},
        {"cause=x", 6, "cause takes a number from 0 to 127"},
        {"foo=1", 0, "'foo' is not a field (crv, tei, sapi, msg, src, cause, call, frame)"},
        {"(msg=SETUP", 10, "')' is missing for the '(' at 0"},
        {"tei=64 (msg=SETUP or busy", 25, "')' is missing for the '(' at 7"},
        {"msg=SETUP)", 9, "')' without a '(' before it"},
        {"msg=SETUP and", 13, "a term is expected after 'and'"},
        {"msg=SETUP or )", 13, "a term is expected after 'or'"},
        {"not", 3, "a term is expected after 'not'"},
        {"or tei=64", 0, "a field test, a word or '(' is expected here"},
        {"()", 1, "a field test, a word or '(' is expected here"},
        {"=5", 0, "'=' needs a field name before it"},
        {"src=XX", 4, "src takes NT or TE"},
        {"msg=SETPU", 4, "no message is called 'SETPU'"},
        {"frame=XYZ", 6, "no frame type is called 'XYZ'"},
        {"crv=X1", 4, "crv takes a call reference such as D00001 or O00005, or its value"},
        {"crv=D123456", 4, "crv takes a call reference such as D00001 or O00005, or its value"},
        {"\"user busy", 0, "the quote is never closed"},
        {"tei=64 & sapi=0", 7, "'&' is not allowed here"},
        {"tei=64 !", 7, "'!' is not allowed here"},
        {"\"\"", 0, "a field test, a word or '(' is expected here"},
    };
    for (const auto& c : cases) {
        // A new error for each expression, so that nothing left from the previous row can satisfy
        // the checks.
        FilterError error;
        EXPECT_FALSE(TraceFilter::Compile(c.expression, &error)) << c.expression;
        EXPECT_EQ(error.offset, c.offset) << c.expression;
        EXPECT_EQ(error.message, c.message) << c.expression;
    }
}

}  // namespace
}  // namespace tovik::analysis
