// Calls put together from scripted frames: a broadcast SETUP answered by two terminals, an
// outgoing call met by a busy callee, a call given up by its caller, a call still offered.

#include "tests/analysis/TraceScript.h"

#include "analysis/TraceAnalysis.h"

#include <gtest/gtest.h>

namespace tovik::analysis {
namespace {

using test::Nt;
using test::Te;

// A terminal's position in this list is the value Call::terminal reports. The first entry has
// blanks and dashes, while the SETUP carries 4085551234 as bare digits, so matching has to ignore
// the punctuation. The second can be matched by its SPID: record 10 sends 31 32 33, which is
// "123".
const std::vector<ConfiguredTerminal> kTerminals = {{"408 - 555 - 1234", "0140855512340101"},
                                                    {"408 - 555 - 1235", "123"}};

// Replays one script of 22 records into a fresh buffer and analysis for each test, which then
// checks one call or the whole list. The record numbers expected in the tests are positions in
// that script, so a step inserted in the middle shifts the later ones, in the tests and in the
// script's own remarks.
class CallsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Times are in hundredths of a second. The second address octet holds the TEI shifted left
        // by one: 83 is TEI 65, 85 is TEI 66, 81 is TEI 64 and FF is the broadcast TEI 127. After
        // 08 01 comes the call reference, whose top bit is set in messages sent towards the side
        // that chose it, so 05 and 85 are the same call.
        test::AppendScript(
            m_buffer,
            {
                // Call 1: offered to every terminal; TEI 65 and TEI 66 ring, TEI 65 answers.
                Nt(0, "02 FF 03 08 01 05 05 04 03 80 90 A2 18 01 89 6C 08 81 32 31 32 35 35 35 30 "
                      "70 0B 80 34 30 38 35 35 35 31 32 33 34"),                     // 0 SETUP
                Te(10, "00 83 00 00 08 01 85 01"),                                   // 1 ALERTING (65)
                Te(20, "00 85 00 00 08 01 85 01"),                                   // 2 ALERTING (66)
                Te(300, "00 83 02 00 08 01 85 07"),                                  // 3 CONNECT (65)
                Nt(305, "02 83 00 04 08 01 05 0F"),                                  // 4 CONNECT ACK
                Nt(306, "02 85 00 02 08 01 05 4D 08 02 80 9A"),                      // 5 RELEASE (66)
                Te(307, "00 85 02 02 08 01 85 5A"),                                  // 6 RELEASE COMPLETE (66)
                Te(2300, "00 83 04 02 08 01 85 45 08 02 80 90"),                     // 7 DISCONNECT
                Nt(2305, "02 83 02 06 08 01 05 4D"),                                 // 8 RELEASE
                Te(2310, "00 83 06 04 08 01 85 5A"),                                 // 9 RELEASE COMPLETE
                // TEI 64 gives its SPID: it is the second configured terminal.
                Te(2900, "00 81 00 00 08 00 7B 3A 03 31 32 33"),                     // 10 INFORMATION
                // Call 2: outgoing from TEI 64, the callee is busy.
                Te(3000, "00 81 02 00 08 01 01 05 04 02 88 90 70 08 80 35 35 35 31 32 31 32"),  // 11 SETUP
                Nt(3010, "02 81 00 04 08 01 81 02 18 01 8A"),                        // 12 CALL PROCEEDING
                Nt(3100, "02 81 02 04 08 01 81 45 08 02 82 91"),                     // 13 DISCONNECT, 17
                Te(3300, "00 81 04 04 08 01 01 4D"),                                 // 14 RELEASE
                Nt(3305, "02 81 04 06 08 01 81 5A"),                                 // 15 RELEASE COMPLETE
                // Call 3: the same call reference again; the caller gives up while it rings.
                Te(4000, "00 81 06 06 08 01 01 05"),                                 // 16 SETUP
                Nt(4010, "02 81 06 08 08 01 81 01"),                                 // 17 ALERTING
                Te(4500, "00 81 08 08 08 01 01 45 08 02 80 90"),                     // 18 DISCONNECT
                // Call 4: offered, not answered yet.
                Nt(5000, "02 FF 03 08 01 06 05"),                                    // 19 SETUP
                // Call 5: the call reference of call 1 offered again, and TEI 65 rings.
                Nt(6000, "02 FF 03 08 01 05 05"),                                    // 20 SETUP
                Te(6010, "00 83 08 04 08 01 85 01"),                                 // 21 ALERTING (65)
            });
        m_analysis.Follow(m_buffer);
    }

    trace::CTraceBuffer m_buffer;
    TraceAnalysis m_analysis{kTerminals};
};

TEST_F(CallsTest, BroadcastSetupJoinsTheTerminalThatAnswers)
{
    // The SETUPs at records 0, 11, 16, 19 and 20 open one call each. The assert stops the test
    // before a shorter list is indexed.
    ASSERT_EQ(m_analysis.Calls().size(), 5u);
    const Call& call = m_analysis.Calls()[0];
    EXPECT_EQ(call.number, 1);
    EXPECT_EQ(call.direction, CallDirection::FromNetwork);
    // The SETUP went out to TEI 127. The CONNECT at record 3 settles the TEI, although TEI 66 rang
    // as well.
    EXPECT_EQ(call.tei, 65);
    EXPECT_EQ(call.terminal, 0) << "by the called number";
    // Element 6C has length 8: one octet of number type, then the seven digits.
    EXPECT_EQ(call.callingNumber, "2125550");
    EXPECT_EQ(call.calledNumber, "4085551234");
    EXPECT_EQ(call.bearerCapability, "SPEECH");
    EXPECT_EQ(call.channel, "EXCLUSIVE, B1");
    EXPECT_EQ(call.At(CallMoment::Setup).record, 0);
    // Both terminals send ALERTING, and the first one, record 1, gives the moment.
    EXPECT_EQ(call.At(CallMoment::Alerting).record, 1);
    EXPECT_EQ(call.At(CallMoment::Connect).record, 3);
    EXPECT_EQ(call.At(CallMoment::Disconnect).record, 7);
    EXPECT_EQ(call.At(CallMoment::ReleaseComplete).record, 9) << "the other terminal's release does not end it";
    EXPECT_EQ(call.SetupTime(), 300);
    // The call lasts from CONNECT at 300 to DISCONNECT at 2300. Neither the acknowledgement at 305
    // nor the release that ends at 2310 counts.
    EXPECT_EQ(call.Duration(), 2000);
    EXPECT_EQ(call.outcome, CallOutcome::Answered);
    EXPECT_EQ(call.clearedBy, Side::Terminal);
    // Cause 16 is 0x90 without its top bit. The RELEASE sent to TEI 66 carries 0x9A, cause 26, and
    // must not replace it.
    EXPECT_EQ(call.cause, 16);
    EXPECT_EQ(call.CauseText(), "NORMAL CALL CLEARING");
    // The frames of TEI 66 belong to the call too, even though call.tei is 65.
    EXPECT_EQ(call.records, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(CallsTest, BusyCalleeRejectsTheCall)
{
    const Call& call = m_analysis.Calls()[1];
    EXPECT_EQ(call.direction, CallDirection::FromTerminal);
    EXPECT_EQ(call.tei, 64);
    // This SETUP has no calling number element, so the terminal can be known only from the
    // INFORMATION that TEI 64 sent earlier, at record 10.
    EXPECT_EQ(call.terminal, 1) << "by the SPID the terminal sent";
    EXPECT_EQ(call.calledNumber, "5551212");
    EXPECT_EQ(call.bearerCapability, "UNRESTRICTED DIGITAL 64K");
    // The SETUP asks for no channel. The value comes from 18 01 8A in CALL PROCEEDING.
    EXPECT_EQ(call.channel, "EXCLUSIVE, B2") << "the network's choice";
    EXPECT_EQ(call.outcome, CallOutcome::Rejected);
    EXPECT_EQ(call.clearedBy, Side::Network);
    EXPECT_EQ(call.cause, 17);
    EXPECT_EQ(call.CauseText(), "USER BUSY");
    // Without a CONNECT there is neither a setup time nor a duration, and -1 says so.
    EXPECT_EQ(call.SetupTime(), -1);
    EXPECT_EQ(call.Duration(), -1);
    EXPECT_EQ(call.records, (std::vector<int>{11, 12, 13, 14, 15}));
    // Record 10 has a call reference of length zero (08 00). Calls are numbered from 1, which
    // leaves 0 free to mean no call.
    EXPECT_EQ(m_analysis.CallOfRecord(10), 0) << "the dummy call reference belongs to no call";
}

TEST_F(CallsTest, ReusedCallReferenceOpensANewCallThatTheCallerAbandons)
{
    const Call& call = m_analysis.Calls()[2];
    EXPECT_EQ(call.number, 3);
    // Call 2 used value 1 on the same TEI until its RELEASE COMPLETE at record 15, so the SETUP at
    // record 16 has to open a new call.
    EXPECT_EQ(call.callRefValue, 1);
    // The caller's DISCONNECT before any CONNECT decides the outcome. The script holds no RELEASE
    // COMPLETE for this call, so the result must not wait for one.
    EXPECT_EQ(call.outcome, CallOutcome::Abandoned);
    EXPECT_EQ(call.cause, 16);
    EXPECT_EQ(call.records, (std::vector<int>{16, 17, 18}));
}

TEST_F(CallsTest, OfferedCallStaysInProgress)
{
    const Call& call = m_analysis.Calls()[3];
    EXPECT_EQ(call.outcome, CallOutcome::InProgress);
    // With no terminal answering, the call keeps the broadcast TEI of its SETUP. That SETUP also
    // carries no called number, so no configured terminal can be matched.
    EXPECT_EQ(call.tei, 127);
    EXPECT_EQ(call.terminal, -1);
    EXPECT_EQ(call.cause, -1);
    EXPECT_EQ(call.CauseText(), "");
    EXPECT_EQ(CallOutcomeText(call.outcome), "in progress");
}

TEST_F(CallsTest, AnsweringAReusedOfferJoinsTheNewCall)
{
    const Call& call = m_analysis.Calls()[4];
    // Call 1 had the same reference value 5 and the same TEI 65. Record 21 must go to the call
    // opened by record 20, not to the one that ended at record 9.
    EXPECT_EQ(call.records, (std::vector<int>{20, 21}));
    EXPECT_EQ(call.tei, 65);
    EXPECT_EQ(call.At(CallMoment::Alerting).record, 21);
    EXPECT_EQ(m_analysis.Calls()[0].records.size(), 10u) << "the ended call keeps its records";
}

TEST_F(CallsTest, FollowingRecordByRecordGivesTheSameCalls)
{
    TraceAnalysis live{kTerminals};
    // Feeds the records singly, as a live trace would, so nothing may depend on seeing later
    // records first.
    for (int i = 0; i < m_buffer.GetRecordCount(); ++i)
        live.Add(*m_buffer.RecordAt(i));
    live.Follow(m_buffer);  // nothing new: each record is taken once
    ASSERT_EQ(live.Calls().size(), m_analysis.Calls().size());
    for (std::size_t i = 0; i < live.Calls().size(); ++i)
        EXPECT_EQ(live.Calls()[i].records, m_analysis.Calls()[i].records);
    // The count would be doubled had Follow taken the records again.
    EXPECT_EQ(live.RecordCount(), m_buffer.GetRecordCount());
}

}  // namespace
}  // namespace tovik::analysis
