// Opening and closing a connection through tavagent, the monitor thread's hand-off of answers and
// trace events, and the records it appends to the capture file.

#include "tests/service/ServiceTestSupport.h"

#include "platform/ByteOrder.h"
#include "platform/MessageHooks.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"
#include "tests/support/FileSizeLimit.h"
#include "tracefile/TraceFormat.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <utility>

namespace tovik::test {
namespace {

using driver::DriverConfig;
using driver::ScenarioKind;

std::vector<std::uint32_t> OperationsBesidesReads(const std::vector<driver::TapRecord>& records)
{
    std::vector<std::uint32_t> operations;
    for (const driver::TapRecord& record : records)
        if (record.Operation() != protocol::kOpRead)
            operations.push_back(record.Operation());
    return operations;
}

Bytes MessageOf(const driver::TapRecord& record)
{
    auto message = record.Message();
    return Bytes(message.begin(), message.end());
}

RecordHead At(std::uint8_t hour, std::uint8_t second = 0)
{
    RecordHead head;
    head.hour = hour;
    head.minute = 0;
    head.second = second;
    return head;
}

int SecondOfDayNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
}

// Sets the switch for the trace and keeps its answer unacknowledged, so that the monitor thread
// holds on while the driver queues the replayed events behind it.
::testing::AssertionResult HoldTraceSwitchAnswer(TavSession& session, std::uint32_t mask)
{
    if (int result = TavLineTraceControlEnable(session.Device(), session.Registration(), session.ConnectionId(), mask))
        return ::testing::AssertionFailure() << "trace enable failed with " << result;
    Answer answer;
    if (!session.TakeAnswer(answer))
        return ::testing::AssertionFailure() << "no answer to the trace switch";
    if (answer.Type() != protocol::kOpLineTraceControl)
        return ::testing::AssertionFailure() << "the answer handed over has type " << answer.Type();
    return ::testing::AssertionSuccess();
}

DriverConfig IdleLineWith(const driver::FaultConfig& faults)
{
    DriverConfig config = FastConfig(ScenarioKind::Idle);
    config.faults = faults;
    return config;
}

// Switches the trace on and takes the switch's answer.
::testing::AssertionResult StartTrace(TavSession& session, std::uint32_t mask)
{
    Answer answer;
    if (!session.Exchange(
            [&] {
                return TavLineTraceControlEnable(session.Device(), session.Registration(), session.ConnectionId(), mask);
            },
            answer))
        return ::testing::AssertionFailure() << "the trace switch was not answered";
    return ::testing::AssertionSuccess();
}

TEST(TavConnection, OpenExchangesTheGsmOpenAndTheCloseEndsTheMonitor)
{
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    EXPECT_EQ(session.OpenResponse(), 0u);
    EXPECT_NE(session.ConnectionId(), 0u);
    EXPECT_EQ(session.Connection().device, session.Device());
    EXPECT_EQ(session.Connection().registration, session.Registration());
    EXPECT_EQ(session.Connection().connection, session.ConnectionId());

    std::vector<driver::TapRecord> writes = session.Tap().Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].WriteClass(), 2);
    EXPECT_EQ(writes[0].HeaderLength(), 12);
    EXPECT_EQ(writes[0].DataLength(), 8);
    EXPECT_EQ(MessageOf(writes[0]), Hex("01 00 01 00 01 00 00 00 00 00 00 00  00 00 04 00 02 00 00 00"));
    // TavOpen took the GSM open answer itself and let the monitor thread go on.
    EXPECT_FALSE(session.ResponseEvent().IsSignalled());

    Answer answer;
    ASSERT_TRUE(session.Exchange(
        [&] { return TavGsmClose(session.Device(), session.Registration(), session.ConnectionId(), nullptr); }, answer));
    EXPECT_EQ(answer.Type(), protocol::kGsmClose);
    EXPECT_EQ(answer.Status(), 0u);
    EXPECT_EQ(MessageOf(session.Tap().Writes().back()), Hex("01 00 01 00 02 00 00 00 00 00 00 00"));

    std::uint32_t closeResponse = 1;
    EXPECT_EQ(TavClose(session.Device(), session.Registration(), session.ConnectionId(), &closeResponse), 0);
    EXPECT_EQ(closeResponse, 0u);
    // TavClose returns only once the monitor thread has ended, and it beeps as it ends.
    EXPECT_EQ(session.Messages().BeepCount(), 1);
    EXPECT_TRUE(session.Messages().Messages().empty());
    EXPECT_EQ(OperationsBesidesReads(session.Tap().Records()),
              (std::vector<std::uint32_t>{protocol::kOpRegister, protocol::kOpOpen, protocol::kOpWrite,
                                          protocol::kOpWrite, protocol::kOpClose, protocol::kOpUnregister}));
    // Nothing was traced: the capture file is its header alone.
    EXPECT_EQ(std::filesystem::file_size(session.CapturePath()), tracefile::kFileHeaderSize);
}

TEST(TavConnection, TraceEventsDuringAWaitGoToTheCaptureFileAndOnlyTheAnswerWakesTheProgram)
{
    TempDir dir;
    std::vector<Bytes> frames;
    for (std::uint8_t i = 0; i < 6; ++i)
        frames.push_back(FrameRecord(driver::kDirectionFromNt, Bytes{0x02, 0x01, 0x7F, i}, At(11, i)));
    WriteFileBytes(dir.File("replay.log"), ReplayLog(AsciiRecord("lead", At(0)), frames));
    TavSession session(ReplayConfig(dir.File("replay.log")));
    ASSERT_EQ(session.Open(), 0);

    ASSERT_TRUE(HoldTraceSwitchAnswer(session, protocol::kTraceMaskDChannel));
    ASSERT_EQ(TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()), 0);
    session.Acknowledge();

    // The driver queued the replayed events as soon as the trace was on, ahead of the status
    // answer: each was written while the program waited, and the first thing handed over is the
    // status answer.
    Answer status;
    ASSERT_TRUE(session.TakeAnswer(status));
    EXPECT_EQ(status.Type(), protocol::kOpLineGetStatus);
    std::vector<CaptureRecord> records = session.CaptureRecords();
    ASSERT_EQ(records.size(), frames.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].Type(), tracefile::kRecordDChannel);
        EXPECT_EQ(records[i].Sequence(), i + 1);
    }
    session.Acknowledge();
    EXPECT_TRUE(session.Messages().Messages().empty());
}

TEST(TavConnection, WithoutACaptureFileTraceEventsStillLetTheMonitorGoOn)
{
    TempDir dir;
    std::vector<Bytes> frames(4, FrameRecord(driver::kDirectionFromTe, Hex("00 01 7F"), At(11)));
    WriteFileBytes(dir.File("replay.log"), ReplayLog(AsciiRecord("lead", At(0)), frames));
    TavSession session(ReplayConfig(dir.File("replay.log")), false);
    ASSERT_EQ(session.Open(), 0);

    ASSERT_TRUE(HoldTraceSwitchAnswer(session, protocol::kTraceMaskDChannel));
    ASSERT_EQ(TavLineGetStatistics(session.Device(), session.Registration(), session.ConnectionId()), 0);
    session.Acknowledge();
    // Behind four trace events: the monitor passes each because the writer signals the
    // acknowledge event even with nothing to write to.
    Answer statistics;
    ASSERT_TRUE(session.TakeAnswer(statistics));
    EXPECT_EQ(statistics.Type(), protocol::kOpLineGetStatistics);
    session.Acknowledge();
}

// What the monitor thread does with answers the driver gets wrong: one with a status is handed over
// like any other; one longer than a read carries is dropped, and the next request's answer is the
// one handed over. Either way the connection goes on.
TEST(TavConnection, FaultyAnswersAreHandedOverOrDropped)
{
    using Request = int (*)(TavSession&);
    struct Case {
        const char* what;
        driver::FaultConfig faults;
        Request dropped;  // sent first, its answer is never handed over; null: none
        Request request;
        std::uint32_t type;
        std::uint32_t status;
        std::size_t minDataLength;
    };
    const Request lineStatistics = [](TavSession& s) {
        return TavLineGetStatistics(s.Device(), s.Registration(), s.ConnectionId());
    };
    const Request lineStatus = [](TavSession& s) {
        return TavLineGetStatus(s.Device(), s.Registration(), s.ConnectionId());
    };
    const Request linkStatus = [](TavSession& s) {
        return TavLinkGetStatus(s.Device(), s.Registration(), s.ConnectionId(), 1);
    };
    driver::FaultConfig withStatus;
    withStatus.statusCode = 5;
    withStatus.statusOpcode = protocol::kOpLineGetStatistics;
    driver::FaultConfig oversize;
    oversize.oversizeAnswerOpcode = protocol::kOpLineGetStatus;
    const Case cases[] = {
        {"an answer with a status", withStatus, nullptr, lineStatistics, protocol::kOpLineGetStatistics, 5,
         protocol::kLineStatsSize},
        {"an overlong answer, then another", oversize, lineStatus, linkStatus, protocol::kOpLinkGetStatus, 0,
         protocol::kLinkStatusMinSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TavSession session(IdleLineWith(c.faults));
        ASSERT_EQ(session.Open(), 0);
        if (c.dropped) {
            ASSERT_EQ(c.dropped(session), 0);
        }
        Answer answer;
        ASSERT_TRUE(session.Exchange([&] { return c.request(session); }, answer));
        EXPECT_EQ(answer.Type(), c.type);
        EXPECT_EQ(answer.Status(), c.status);
        EXPECT_EQ(answer.headerLength, protocol::kLineHeaderSize);
        EXPECT_GE(answer.dataLength, c.minDataLength);
        EXPECT_TRUE(session.Messages().Messages().empty());
        EXPECT_EQ(session.Messages().BeepCount(), 0) << "the monitor thread is still reading";
    }
}

struct TeardownCase {
    const char* name;
    driver::FaultConfig faults;
    std::vector<std::string> messages;
};

driver::FaultConfig GsmOpenUnanswered()
{
    driver::FaultConfig faults;
    faults.noGsmOpenAnswer = true;
    return faults;
}

TEST(TavConnection, AnUnansweredGsmOpenClosesTheConnectionAgain)
{
    driver::FaultConfig bothUnanswered = GsmOpenUnanswered();
    bothUnanswered.noGsmCloseAnswer = true;
    driver::FaultConfig closeRefused = GsmOpenUnanswered();
    closeRefused.closeResponse = 7;
    driver::FaultConfig gsmCloseStuck = GsmOpenUnanswered();
    gsmCloseStuck.stallWriteOpcode = protocol::kGsmClose;
    const std::string timedOut = "The application has timed out.\n Turn the computer off and try once again.";
    const TeardownCase cases[] = {
        {"GSM open unanswered", GsmOpenUnanswered(), {"GSM Open response timed out"}},
        {"GSM close unanswered too", bothUnanswered, {"GSM Open response timed out", "GSM Close response timed out"}},
        {"close refused", closeRefused, {"GSM Open response timed out", "Error Code 7.\n Cannot change configuration"}},
        // The GSM close cannot be sent; the connection is closed all the same.
        {"GSM close write stuck",
         gsmCloseStuck,
         {"GSM Open response timed out", timedOut, "Error Code 258.\n Cannot change configuration"}},
    };
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);
    for (const TeardownCase& c : cases) {
        SCOPED_TRACE(c.name);
        TavSession session(IdleLineWith(c.faults));
        EXPECT_EQ(session.Open(), 258);
        EXPECT_EQ(session.Messages().Messages(), c.messages);
        EXPECT_EQ(OperationsBesidesReads(session.Tap().Records()),
                  (std::vector<std::uint32_t>{protocol::kOpRegister, protocol::kOpOpen, protocol::kOpWrite,
                                              protocol::kOpWrite, protocol::kOpClose, protocol::kOpUnregister}));
        EXPECT_EQ(session.Messages().BeepCount(), 1);
        // Closed and unregistered: the handle is gone.
        EXPECT_EQ(TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()), 6);
    }
}

TEST(TavConnection, ClosingTheDeviceEndsTheStandingReadWithABeep)
{
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    std::mutex mutex;
    std::vector<std::pair<unsigned, unsigned>> beeps;
    platform::MessageHooks hooks;
    hooks.beep = [&](unsigned hertz, unsigned milliseconds) {
        std::lock_guard lock(mutex);
        beeps.emplace_back(hertz, milliseconds);
    };
    platform::ScopedMessageHooks scoped(std::move(hooks));

    EXPECT_EQ(TavUnregister(session.Device(), session.Registration()), 0);
    std::lock_guard lock(mutex);
    EXPECT_EQ(beeps, (std::vector<std::pair<unsigned, unsigned>>{{800, 100}}));
}

TEST(TavConnection, AnAnswerNobodyAcknowledgesDoesNotHoldUpTheClose)
{
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    // As after a request time-out: the program closes while an answer is still on its way, takes
    // that one for the GSM close answer, and never acknowledges the real one.
    ASSERT_EQ(TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()), 0);
    ASSERT_EQ(TavGsmClose(session.Device(), session.Registration(), session.ConnectionId(), nullptr), 0);
    Answer late;
    ASSERT_TRUE(session.TakeAnswer(late));
    EXPECT_EQ(late.Type(), protocol::kOpLineGetStatus);
    session.Acknowledge();
    Answer gsmClose;
    ASSERT_TRUE(session.TakeAnswer(gsmClose));
    EXPECT_EQ(gsmClose.Type(), protocol::kGsmClose);

    std::uint32_t closeResponse = 1;
    EXPECT_EQ(TavClose(session.Device(), session.Registration(), session.ConnectionId(), &closeResponse), 0);
    EXPECT_EQ(session.Messages().BeepCount(), 1);
}

// A second connection in the same program, on the driver's second adapter, registered on its own
// as a second adapter document does, with hand-off events of its own (no names) and no capture
// file.
class OwnEventsConnection {
public:
    explicit OwnEventsConnection(const TavSession& first)
    {
        m_exchange.responseEvent = &m_response;
        m_exchange.ackEvent = &m_acknowledge;
        m_connection.exchange = &m_exchange;
        std::uint32_t adapterCount = 0;
        TavAdapterName names[kTavAdapterSlots] = {};
        m_registered = TavRegister(&m_device, &m_registration, &adapterCount, names) == 0;
        EXPECT_TRUE(m_registered);
        std::uint32_t openResponse = 1;
        EXPECT_EQ(TavOpen(m_device, m_registration, first.Names()[1], &m_id, &openResponse, &m_connection), 0);
        EXPECT_EQ(openResponse, 0u);
    }
    ~OwnEventsConnection()
    {
        if (m_registered)
            TavUnregister(m_device, m_registration);
    }
    OwnEventsConnection(const OwnEventsConnection&) = delete;
    OwnEventsConnection& operator=(const OwnEventsConnection&) = delete;

    // Sends a request and takes its answer without giving it back.
    ::testing::AssertionResult Hold(int (*request)(TavDevice, std::uint32_t, std::uint32_t), Answer& answer)
    {
        if (int result = request(m_device, m_registration, m_id))
            return ::testing::AssertionFailure() << "the request failed with " << result;
        if (m_response.Wait(kPatienceMs) != platform::kWaitObject0)
            return ::testing::AssertionFailure() << "no answer came";
        answer = HeldAnswer();
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Exchange(int (*request)(TavDevice, std::uint32_t, std::uint32_t), Answer& answer)
    {
        ::testing::AssertionResult held = Hold(request, answer);
        Acknowledge();
        return held;
    }
    Answer HeldAnswer() const
    {
        Answer answer{m_exchange.headerLength, m_exchange.dataLength, {}};
        answer.bytes.assign(m_exchange.response, m_exchange.response + answer.headerLength + answer.dataLength);
        return answer;
    }
    bool Acknowledged() const { return m_acknowledge.IsSignalled(); }
    void Acknowledge()
    {
        m_response.Reset();
        m_acknowledge.Set();
    }
    // The program's closing, within the driver's time limit.
    ::testing::AssertionResult Close()
    {
        Answer answer;
        ::testing::AssertionResult closed = Exchange(
            [](TavDevice device, std::uint32_t registration, std::uint32_t id) {
                return TavGsmClose(device, registration, id, nullptr);
            },
            answer);
        std::uint32_t closeResponse = 1;
        int result = TavClose(m_device, m_registration, m_id, &closeResponse);
        m_registered = false;
        if (closed && (result != 0 || closeResponse != 0))
            return ::testing::AssertionFailure() << "the close gave " << result << ", response " << closeResponse;
        return closed;
    }

private:
    platform::Event m_response = platform::Event::Create();
    platform::Event m_acknowledge = platform::Event::Create();
    TavExchange m_exchange{};
    TavConnection m_connection{};
    TavDevice m_device = kTavInvalidDevice;
    std::uint32_t m_registration = 0;
    std::uint32_t m_id = 0;
    bool m_registered = false;
};

int EnableFullTrace(TavDevice device, std::uint32_t registration, std::uint32_t connection)
{
    return TavLineTraceControlEnable(device, registration, connection, protocol::kTraceMaskAll);
}

// Two connections in one program, the first on the named events, the second on events of its
// own. Each traces flat out in turn while the other holds an answer: the library signals and
// waits through each connection's own events, so one connection's records neither acknowledge the
// other's answer nor hold up its own monitor, and both close normally.
TEST(TavConnection, EachConnectionHandsOffThroughItsOwnEvents)
{
    DriverConfig config = FastConfig(ScenarioKind::Calls);
    config.adapters.push_back(driver::AdapterConfig{"Card1", driver::LineConfig{}});
    TavSession session(config);
    ASSERT_EQ(session.Open(), 0);
    ASSERT_GE(session.AdapterCount(), 2u);
    OwnEventsConnection second(session);

    // The first holds an answer while the second traces and is answered.
    ASSERT_EQ(TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()), 0);
    Answer firstHeld;
    ASSERT_TRUE(session.TakeAnswer(firstHeld));
    Answer answer;
    ASSERT_TRUE(second.Exchange(EnableFullTrace, answer));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(second.Exchange(TavLineGetStatistics, answer)) << i;
        ASSERT_EQ(answer.Type(), protocol::kOpLineGetStatistics);
    }
    const TavExchange& first = session.ExchangeRecord();
    EXPECT_EQ(Bytes(first.response, first.response + first.headerLength + first.dataLength), firstHeld.bytes);
    EXPECT_FALSE(platform::Event::OpenNamed(kTavDriverEventName).IsSignalled());
    session.Acknowledge();

    // The second holds an answer while the first traces.
    Answer secondHeld;
    ASSERT_TRUE(second.Hold(TavLineGetStatus, secondHeld));
    EXPECT_EQ(secondHeld.Type(), protocol::kOpLineGetStatus);
    ASSERT_TRUE(StartTrace(session, protocol::kTraceMaskAll));
    ASSERT_TRUE(session.WaitForRecords(200));
    EXPECT_FALSE(second.Acknowledged());
    EXPECT_EQ(second.HeldAnswer().bytes, secondHeld.bytes);
    second.Acknowledge();

    EXPECT_TRUE(second.Close());
    EXPECT_EQ(session.CloseConnection(), 0);
    EXPECT_TRUE(session.Messages().Messages().empty());
}

TEST(TavConnection, ClosedConnectionsLeaveTheirRecordsAlone)
{
    // The program frees TavExchange (here: the whole session) right after TavClose while the
    // trace is running flat out; the sanitizers see any touch of it after that.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        auto session = std::make_unique<TavSession>(FastConfig(ScenarioKind::Calls));
        ASSERT_EQ(session->Open(), 0);
        ASSERT_TRUE(StartTrace(*session, protocol::kTraceMaskAll));
        ASSERT_TRUE(session->WaitForRecords(20));
        Answer answer;
        for (std::uint8_t link : {1, 2})
            ASSERT_TRUE(session->Exchange(
                [&] {
                    return TavLinkGetStatistics(session->Device(), session->Registration(), session->ConnectionId(),
                                                link);
                },
                answer));
        EXPECT_EQ(answer.Type(), protocol::kOpLinkGetStatistics);
        EXPECT_EQ(session->CloseConnection(), 0);
        EXPECT_EQ(session->Messages().BeepCount(), 1);
        session.reset();
    }
}

TEST(TavConnection, RecordsAreNumberedFromOneAndTheNumberWrapsAfter65535)
{
    constexpr std::size_t kRecords = 65538;
    {
        TavSession session(FastConfig(ScenarioKind::Calls));
        ASSERT_EQ(session.Open(), 0);
        ASSERT_TRUE(StartTrace(session, protocol::kTraceMaskAll));
        ASSERT_TRUE(session.WaitForRecords(kRecords));
        EXPECT_EQ(session.CloseConnection(), 0);
        std::vector<CaptureRecord> records = session.CaptureRecords();
        ASSERT_GE(records.size(), kRecords);
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(records[i].Sequence(), static_cast<std::uint16_t>(i + 1)) << "record " << i;
        EXPECT_EQ(records[65534].Sequence(), 65535);
        EXPECT_EQ(records[65535].Sequence(), 0);
    }
    // The next connection starts again from 1.
    TavSession session(FastConfig(ScenarioKind::Calls));
    ASSERT_EQ(session.Open(), 0);
    ASSERT_TRUE(StartTrace(session, protocol::kTraceMaskAll));
    ASSERT_TRUE(session.WaitForRecords(1));
    EXPECT_EQ(session.CaptureRecords().front().Sequence(), 1);
}

struct CaptureCase {
    const char* name;
    Bytes lead;                   // replayed first, of a kind the mask leaves out
    std::vector<Bytes> replayed;  // what the driver turns into trace events
    std::uint32_t mask;
    std::vector<Bytes> expected;  // the capture records; bytes 8-10 (the time) are checked apart
};

TEST(TavConnection, CaptureRecordsCarryTheEventsByteForByte)
{
    RecordHead line1 = At(11);
    line1.bChannel = 0;
    line1.line = 1;
    RecordHead b2line3 = At(11, 1);
    b2line3.bChannel = 2;
    b2line3.line = 3;
    std::vector<Bytes> frames(4, FrameRecord(driver::kDirectionFromTe, Hex("00 01 7F"), At(11)));
    frames.push_back(FrameRecord(0x01, Hex("02 01 7F"), line1));
    const CaptureCase cases[] = {
        {"the fifth record, a 3-octet frame",
         AsciiRecord("lead", At(0)),
         frames,
         protocol::kTraceMaskDChannel,
         {{}, {}, {}, {},
          Hex("1F 00 00 00  03 00  05 00  00 00 00 00  00 01  00 00  00 01 00 00  03 00 00 00  02 01 7F  1F 00 00 00")}},
        {"an ASCII line and a layer-1 state",
         FrameRecord(0, Hex("02 01 7F"), At(0)),
         {AsciiRecord("0123456789", line1), Layer1Record(4, 2, b2line3)},
         protocol::kTraceMaskAscii | protocol::kTraceMaskLayer1,
         {Hex("22 00 00 00  01 00  01 00  00 00 00 00  00 01  00 00  0A 00 00 00  30 31 32 33 34 35 36 37 38 39"
              "  22 00 00 00"),
          Hex("18 00 00 00  07 00  02 00  00 00 00 00  02 03  00 00  04 02 00 00  18 00 00 00")}},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("replay.log"), ReplayLog(c.lead, c.replayed));
        TavSession session(ReplayConfig(dir.File("replay.log")));
        ASSERT_EQ(session.Open(), 0);
        int before = SecondOfDayNow();
        ASSERT_TRUE(StartTrace(session, c.mask));
        ASSERT_TRUE(session.WaitForRecords(c.expected.size()));
        int after = SecondOfDayNow();

        std::vector<CaptureRecord> records = session.CaptureRecords();
        ASSERT_EQ(records.size(), c.expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            Bytes actual = records[i].bytes;
            ASSERT_GE(actual.size(), tracefile::kCommonHeaderSize);
            int stamped = (actual[tracefile::kOffHour] * 60 + actual[tracefile::kOffMinute]) * 60 +
                          actual[tracefile::kOffSecond];
            bool inWindow = before <= after ? stamped >= before && stamped <= after : stamped >= before || stamped <= after;
            EXPECT_TRUE(inWindow) << "stamped at second " << stamped << " of the day, written between " << before
                                  << " and " << after;
            if (c.expected[i].empty())
                continue;
            for (std::size_t at = tracefile::kOffHour; at <= tracefile::kOffSecond; ++at)
                actual[at] = 0;
            EXPECT_EQ(actual, c.expected[i]);
        }
    }
}

// A disk that fills while records are appended: the record that does not fit is taken back,
// wherever the disk ends inside it, so that the capture file ends with a whole record; every
// record lost is counted and beeped.
TEST(TavConnection, ARecordThatDoesNotFitIsTakenBackAndCounted)
{
    constexpr std::size_t kStored = 3;
    constexpr std::uint32_t kReplayed = 8;
    const Bytes frame = FrameRecord(driver::kDirectionFromTe, Hex("00 01 7F"), At(11));
    const std::uint64_t whole = tracefile::kFileHeaderSize + kStored * frame.size();
    const struct {
        const char* name;
        std::uint64_t into;  // bytes of the next record that still fit
    } cases[] = {
        {"in its header", 5},
        {"in its frame", tracefile::kFrameDataStart + 1},
        {"in its trailing length", frame.size() - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir.File("replay.log"), ReplayLog(AsciiRecord("lead", At(0)), std::vector<Bytes>(kReplayed, frame)));
        TavSession session(ReplayConfig(dir.File("replay.log")));
        ASSERT_EQ(session.Open(), 0);
        {
            FileSizeLimit limit(whole + c.into);
            Answer answer;
            ASSERT_TRUE(session.Exchange(
                [&] {
                    return TavLineTraceControlEnable(session.Device(), session.Registration(),
                                                     session.ConnectionId(), protocol::kTraceMaskDChannel);
                },
                answer));
            ASSERT_TRUE(WaitUntil([&] { return session.ExchangeRecord().recordsLost.load() == kReplayed - kStored; }));
        }
        EXPECT_EQ(std::filesystem::file_size(session.CapturePath()), whole);
        EXPECT_EQ(session.CaptureRecords().size(), kStored);
        EXPECT_EQ(session.Messages().BeepCount(), static_cast<int>(kReplayed - kStored));
    }
}

}  // namespace
}  // namespace tovik::test
