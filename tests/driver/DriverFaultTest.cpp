// The faults the driver injects for the tests of its callers, and its tap.

#include "tests/driver/DriverTestSupport.h"

#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

using namespace tovik::driver;

// Plants faults in a driver through its configuration and checks what a client then sees: answers
// that stay away or carry an error status, requests that hang or fail, and devices that cannot be
// opened. Most tests pass a FaultConfig through WithFaults into an OpenedAdapter, send a message
// and read the answer, which comes by a separate read. A fault is fixed when the driver is built,
// so each case gets a driver of its own. The last test injects nothing and watches the request
// blocks from the driver's side through its tap.
DriverConfig WithFaults(FaultConfig faults)
{
    DriverConfig config = FastConfig(ScenarioKind::Idle);
    config.faults = faults;
    return config;
}

// Registers and opens the first adapter without the GSM open.
struct OpenedAdapter {
    // The false keeps the session from opening things itself. The order below matters: registering
    // needs the open device, and opening an adapter needs a name that registering returned. The
    // checks are EXPECTs because a fatal assertion cannot return from a constructor; names.at(0)
    // throws if the list came back empty.
    explicit OpenedAdapter(DriverConfig config) : session(std::move(config), false)
    {
        EXPECT_EQ(session.Client().Open(), 0u);
        std::uint32_t registration = 0;
        EXPECT_EQ(session.Client().Register(registration, names), 0u);
        std::uint32_t response = 1;
        EXPECT_EQ(session.Client().OpenAdapter(names.at(0), connection, response), 0u);
        EXPECT_EQ(response, 0u);
    }
    // The result tells only whether the driver took the write. The answer to the message has to be
    // fetched with Next.
    platform::ErrorCode Send(const std::vector<std::uint8_t>& message, std::uint16_t headerLength)
    {
        return session.Client().Write(connection, message, headerLength);
    }
    // Every read error becomes an empty result, a timeout included. Tests that care which error it
    // was call the client's Read themselves.
    std::optional<ReadMessage> Next(std::uint32_t timeoutMs = protocol::kDriverTimeoutMs)
    {
        ReadMessage message;
        if (session.Client().Read(connection, message, timeoutMs) != 0)
            return std::nullopt;
        return message;
    }

    DriverSession session;
    std::vector<std::string> names;
    // Set by the constructor and named in every later write, read and close; it stays zero if
    // opening failed.
    std::uint32_t connection = 0;
};

// Silence is shown by order instead of by waiting: a status request follows the unanswered
// message, and the first answer read must be the one to that request. The short last read then
// makes sure that the missing answer does not trail behind.
TEST(DriverFaults, MissingAnswers)
{
    struct Case {
        const char* what;
        FaultConfig faults;
        std::vector<std::uint8_t> silent;
        std::uint16_t silentHeader;
    };
    // Each configuration sets a single fault, so a case cannot pass because of another one's
    // setting.
    FaultConfig noOpen;
    noOpen.noGsmOpenAnswer = true;
    FaultConfig noClose;
    noClose.noGsmCloseAnswer = true;
    FaultConfig noStatistics;
    noStatistics.noAnswerOpcode = protocol::kOpLinkGetStatistics;
    const Case cases[] = {
        {"GSM open", noOpen, protocol::BuildGsmOpenMessage(), 12},
        {"GSM close", noClose, protocol::BuildGsmMessage(protocol::kGsmClose), 12},
        {"link statistics", noStatistics, protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 1), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built inside the loop so that the driver of one case is gone before the next takes the
        // same device name.
        OpenedAdapter adapter(WithFaults(c.faults));
        EXPECT_EQ(adapter.Send(c.silent, c.silentHeader), 0u) << "the write itself is taken";
        // The next answer is that of the request after it.
        EXPECT_EQ(adapter.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16), 0u);
        auto answer = adapter.Next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->Type(), protocol::kOpLineGetStatus);
        EXPECT_FALSE(adapter.Next(1000));
    }
}

// With opcode 0 the status goes into the answers to line messages but not into those of the GSM.
// Any other value limits it to the answers of that one opcode, and a GSM message is matched by its
// command number.
TEST(DriverFaults, StatusCodeInAnswers)
{
    struct Case {
        const char* what;
        std::uint32_t opcode;
        std::vector<std::uint8_t> message;
        std::uint16_t headerLength;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"every line answer, status", 0, protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, 5},
        {"every line answer, link statistics", 0, protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 2), 16, 5},
        {"every line answer, trace control", 0, protocol::BuildTraceControlMessage(0), 20, 5},
        {"every line answer leaves the GSM alone", 0, protocol::BuildGsmMessage(protocol::kGsmClose), 12, 0},
        {"one opcode, that one", protocol::kOpLinkGetStatistics, protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 1), 16, 5},
        {"one opcode, another", protocol::kOpLinkGetStatistics, protocol::BuildLineMessage(protocol::kOpLineGetStatistics), 16, 0},
        {"GSM close by its command", protocol::kGsmClose, protocol::BuildGsmMessage(protocol::kGsmClose), 12, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultConfig faults;
        faults.statusCode = 5;
        faults.statusOpcode = c.opcode;
        OpenedAdapter adapter(WithFaults(faults));
        ASSERT_EQ(adapter.Send(c.message, c.headerLength), 0u);
        auto answer = adapter.Next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->Status(), c.expected);
        // The size test comes first so that the four bytes at offset 4, where a line message holds
        // its opcode, are read only from a message of the 16-byte kind.
        if (c.message.size() == 16 && ReadLe32(c.message.data() + 4) == protocol::kOpLinkGetStatistics) {
            // An error status does not cut the answer short: the full statistics block is still
            // announced.
            EXPECT_EQ(answer->dataLength, protocol::kLinkStatsSize) << "the data still comes";
        }
    }
}

// The stall is checked twice. The client's own Write gives up waiting and returns a timeout; a
// request sent directly to the handle stays pending and shows how the driver ends it.
TEST(DriverFaults, StalledWriteStaysPendingUntilItsConnectionCloses)
{
    FaultConfig faults;
    faults.stallWriteOpcode = protocol::kOpLineGetStatistics;
    OpenedAdapter adapter(WithFaults(faults));
    EXPECT_EQ(adapter.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatistics), 16), platform::kErrorWaitTimeout);
    EXPECT_EQ(adapter.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16), 0u) << "other writes go through";

    // Left standing, it ends with the connection.
    RequestBlock block{};
    // The block is filled by hand because the client's Write would wait and hide the pending
    // state. Registration, connection, header length and class are set because this must be a
    // complete write request, differing from a normal one only in the opcode that stalls.
    WriteLe32(block.data(), protocol::kOpWrite);
    WriteLe32(block.data() + protocol::kReqOffRegistration, adapter.session.Client().RegistrationValue());
    WriteLe32(block.data() + protocol::kWriteOffConnection, adapter.connection);
    WriteLe16(block.data() + protocol::kWriteOffHeaderLength, 16);
    block[protocol::kWriteOffClass] = protocol::kWriteClassManagement;
    auto message = protocol::BuildLineMessage(protocol::kOpLineGetStatistics);
    // Copied after the fixed fields, to the place in the block where the message begins.
    std::copy(message.begin(), message.end(), block.begin() + protocol::kWriteOffMessage);
    // The record has to stay alive until Result has fetched the outcome, as the pending request
    // completes through it.
    platform::CompletionRecord record(platform::Event::Create());
    const platform::DeviceHandle& handle = adapter.session.Client().Handle();
    ASSERT_EQ(handle.Control(protocol::kControlCode, block.data(), block.size(), block.data(), block.size(), record),
              platform::kErrorIoPending);
    std::uint32_t response = 1;
    // Closing the connection is what ends the write, so the aborted result can be asked for only
    // after this.
    ASSERT_EQ(adapter.session.Client().CloseAdapter(adapter.connection, response), 0u);
    EXPECT_EQ(handle.Result(record, nullptr, true), platform::kErrorOperationAborted);
}

// The value with all bits set stands for every opcode: a GSM message and a line message, which
// share no opcode, must both hang.
TEST(DriverFaults, StallEveryWrite)
{
    FaultConfig faults;
    faults.stallWriteOpcode = 0xFFFFFFFFu;
    OpenedAdapter adapter(WithFaults(faults));
    EXPECT_EQ(adapter.Send(protocol::BuildGsmOpenMessage(), 12), platform::kErrorWaitTimeout);
    EXPECT_EQ(adapter.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16), platform::kErrorWaitTimeout);
}

// Reads are counted from 1. With failAt 2, the first read succeeds, the second returns 1167 and
// the third succeeds again. An error of 0 does not mean success: the driver then reports
// kErrorGenFailure.
TEST(DriverFaults, FailingRead)
{
    struct Case {
        std::uint32_t failAt;
        std::uint32_t error;
        platform::ErrorCode expected;
    };
    const Case cases[] = {{1, 0, platform::kErrorGenFailure}, {2, 1167, 1167}, {3, 31, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failAt);
        FaultConfig faults;
        faults.failReadAt = c.failAt;
        faults.readError = c.error;
        OpenedAdapter adapter(WithFaults(faults));
        // Goes one past the failing read to show that the fault strikes once and the connection
        // works on.
        for (std::uint32_t read = 1; read <= c.failAt + 1; ++read) {
            // One request goes out before each read, so there is an answer for a read to bring and
            // a timeout cannot be mistaken for the fault.
            ASSERT_EQ(adapter.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16), 0u);
            ReadMessage message;
            // Calls the client directly, because Next would turn the error code into an empty
            // result.
            platform::ErrorCode result = adapter.session.Client().Read(adapter.connection, message, protocol::kDriverTimeoutMs);
            if (read == c.failAt) {
                EXPECT_EQ(result, c.expected);
                // The answer was not lost with the failed read: the next read brings it.
                continue;
            }
            EXPECT_EQ(result, 0u) << "read " << read;
        }
    }
}

// Unlike a stalled write, a dropped read is not ended by closing its connection; only closing the
// device handle aborts it. The same read object is therefore waited on three times, with one step
// in between each time.
TEST(DriverFaults, DroppedReadNeverCompletesUntilTheHandleCloses)
{
    FaultConfig faults;
    faults.dropReadAt = 1;
    OpenedAdapter adapter(WithFaults(faults));
    // Started before the request is sent, so that this is read number 1, the one the fault picks,
    // and it is already waiting when the answer is due.
    auto read = adapter.session.Client().StartRead(adapter.connection);
    ASSERT_EQ(adapter.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16), 0u);
    ReadMessage message;
    EXPECT_EQ(read->Wait(message, protocol::kDriverTimeoutMs), platform::kErrorWaitTimeout);
    std::uint32_t response = 1;
    ASSERT_EQ(adapter.session.Client().CloseAdapter(adapter.connection, response), 0u);
    EXPECT_EQ(read->Wait(message, 1000), platform::kErrorWaitTimeout) << "a lost read is lost to the driver";
    adapter.session.Client().Close();
    EXPECT_EQ(read->Wait(message, protocol::kDriverTimeoutMs), platform::kErrorOperationAborted);
}

// The lengths in the answer add up to more than kMaxReadMessage, yet the bytes handed over stop at
// that limit. Code that reads an answer must therefore go by the size of the bytes and not by the
// announced lengths.
TEST(DriverFaults, OversizeAnswerClaimsMoreThanAReadCarries)
{
    FaultConfig faults;
    faults.oversizeAnswerOpcode = protocol::kOpLineGetStatus;
    OpenedAdapter adapter(WithFaults(faults));
    ASSERT_EQ(adapter.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16), 0u);
    auto answer = adapter.Next();
    ASSERT_TRUE(answer);
    EXPECT_GT(std::size_t{answer->headerLength} + answer->dataLength, protocol::kMaxReadMessage);
    EXPECT_EQ(answer->bytes.size(), protocol::kMaxReadMessage);
    EXPECT_EQ(answer->Type(), protocol::kOpLineGetStatus);
}

// Two results are kept apart here: the return value says that the request went through, and the
// response holds the code the driver gave. An injected code changes the second while the first
// stays 0.
TEST(DriverFaults, OpenAndCloseResponseCodes)
{
    FaultConfig open;
    open.openResponse = 7;
    {
        // OpenedAdapter cannot serve here, since its constructor expects a response of 0. The
        // inner block ends this driver before the next one is installed under the same device
        // name.
        DriverSession session(WithFaults(open), false);
        ASSERT_EQ(session.Client().Open(), 0u);
        std::uint32_t registration = 0;
        std::vector<std::string> names;
        ASSERT_EQ(session.Client().Register(registration, names), 0u);
        std::uint32_t connection = 5;
        std::uint32_t response = 0;
        ASSERT_EQ(session.Client().OpenAdapter(names[0], connection, response), 0u);
        // The connection is there, for the GSM open to be answered and the close to end it.
        EXPECT_EQ(response, 7u);
        EXPECT_NE(connection, 0u);
        EXPECT_EQ(session.Client().CloseAdapter(connection, response), 0u);
    }
    FaultConfig close;
    close.closeResponse = 9;
    OpenedAdapter adapter(WithFaults(close));
    std::uint32_t response = 0;
    ASSERT_EQ(adapter.session.Client().CloseAdapter(adapter.connection, response), 0u);
    EXPECT_EQ(response, 9u);
}

// Installing reports no error and yet yields no valid registration, so the fault appears to a
// caller only when opening the device fails with file not found.
TEST(DriverFaults, MissingDeviceIsNotServed)
{
    FaultConfig faults;
    faults.deviceMissing = true;
    // Both error variables start with a value other than the expected one, so the checks show that
    // the calls wrote them.
    platform::ErrorCode error = 1;
    InstalledDriver installed = InstallFennTavDriver(WithFaults(faults), &error);
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(installed.registration.IsValid());
    platform::ErrorCode openError = 0;
    EXPECT_FALSE(platform::OpenDevice(protocol::kDeviceNameNt, &openError));
    EXPECT_EQ(openError, platform::kErrorFileNotFound);
}

// The session keeps the first driver installed while the second one is tried; the device name can
// have one owner at a time.
TEST(DriverFaults, SecondDriverCannotTakeTheName)
{
    DriverSession session(FastConfig(), false);
    platform::ErrorCode error = 0;
    InstalledDriver second = InstallFennTavDriver(FastConfig(), &error);
    EXPECT_EQ(error, platform::kErrorAlreadyExists);
    EXPECT_FALSE(second.registration.IsValid());
}

TEST(DriverTap, RecordsEveryBlockAsReceived)
{
    DriverSession session(FastConfig(), false);
    // Has to be on before the first request, or the register block would be missing from the
    // records.
    session.Driver().Tap().SetRecording(true);
    std::vector<TapRecord> hooked;
    // The hook is a second outlet beside the recorded list; both must get the same number of
    // blocks.
    session.Driver().Tap().SetHook([&hooked](const TapRecord& record) { hooked.push_back(record); });

    DriverClient& client = session.Client();
    ASSERT_EQ(client.Open(), 0u);
    std::uint32_t registration = 0;
    std::vector<std::string> names;
    ASSERT_EQ(client.Register(registration, names), 0u);
    std::uint32_t connection = 0;
    std::uint32_t response = 0;
    ASSERT_EQ(client.OpenAdapter(names[0], connection, response), 0u);
    auto trace = protocol::BuildTraceControlMessage(protocol::kTraceMaskDChannel | protocol::kTraceMaskAscii);
    ASSERT_EQ(client.Write(connection, trace, protocol::kTraceControlHeaderSize), 0u);
    // Sent while the adapter is still open, so no close block appears and the total stays at four.
    ASSERT_EQ(client.Unregister(), 0u);

    std::vector<TapRecord> records = session.Driver().Tap().Records();
    // Fatal, because the loop below takes its length from the records and indexes the four
    // expected operations with it.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(hooked.size(), 4u);
    const std::uint32_t ops[] = {protocol::kOpRegister, protocol::kOpOpen, protocol::kOpWrite, protocol::kOpUnregister};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].Operation(), ops[i]);
        EXPECT_EQ(records[i].controlCode, protocol::kControlCode);
        EXPECT_EQ(records[i].block.size(), protocol::kRequestSize);
        EXPECT_EQ(records[i].handle, client.Handle().Id());
    }
    EXPECT_EQ(records[0].Registration(), 0u) << "as sent, before the driver filled it";
    EXPECT_EQ(protocol::NameSlotText(std::span<const std::uint8_t>(records[1].block.data() + protocol::kOpenOffName, 40)), names[0]);
    // Writes picks out the write requests, so the first of them is the trace control message even
    // though two other blocks came earlier.
    const TapRecord write = session.Driver().Tap().Writes().at(0);
    EXPECT_EQ(write.Connection(), connection);
    EXPECT_EQ(write.HeaderLength(), 20);
    EXPECT_EQ(write.DataLength(), 0);
    EXPECT_EQ(write.WriteClass(), protocol::kWriteClassManagement);
    // Message must return the bytes exactly as the client was given them, without the rest of the
    // fixed-size block.
    EXPECT_EQ(std::vector<std::uint8_t>(write.Message().begin(), write.Message().end()), trace);

    session.Driver().Tap().Clear();
    EXPECT_TRUE(session.Driver().Tap().Records().empty());
}

}  // namespace
}  // namespace tovik::test
