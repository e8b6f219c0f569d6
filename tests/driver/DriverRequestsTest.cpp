// The six operations of the request block as a caller meets them through the device channel.

#include "tests/driver/DriverTestSupport.h"

#include "platform/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tovik::test {
namespace {

using namespace tovik::driver;
using platform::ErrorCode;

// Starts from a zeroed block, so a field that a test does not write reaches the driver as 0.
// Registration 0 suits a register request, which has no value to present yet; the value comes back
// in the same field.
RequestBlock Block(std::uint32_t op, std::uint32_t registration = 0)
{
    RequestBlock block{};
    WriteLe32(block.data(), op);
    WriteLe32(block.data() + protocol::kReqOffRegistration, registration);
    return block;
}

DriverConfig ThreeAdapters()
{
    // The three names cover different slot cases: one that fits, one short enough to compare byte
    // by byte, and one of 30 characters that has to be cut. Their order matters, since the tests
    // address slots 1 and 2 and names[2] by position.
    DriverConfig config = FastConfig();
    config.adapters.clear();
    for (const char* name : {"FennTav Adapter 1", "Bri 2", "An adapter name far too long 3"})
        config.adapters.push_back(AdapterConfig{name, LineConfig{}});
    return config;
}

TEST(DriverRequests, RegisterFillsValueCountAndUtf16NameSlots)
{
    DriverSession session(ThreeAdapters(), false);
    ASSERT_EQ(session.Client().Open(), 0u);
    RequestBlock block = Block(protocol::kOpRegister);
    // Block leaves the slots zeroed, which would hide a driver that never writes them. With 0xEE
    // in each byte, a zero found later must have come from the driver.
    std::memset(block.data() + protocol::kRegisterOffNames, 0xEE, protocol::kNameSlotSize * protocol::kNameSlotCount);
    ASSERT_EQ(session.Client().Request(block), 0u);

    EXPECT_NE(ReadLe32(block.data() + protocol::kReqOffRegistration), 0u);
    EXPECT_EQ(ReadLe32(block.data() + protocol::kRegisterOffAdapterCount), 3u);
    const std::uint8_t* slot1 = block.data() + protocol::kRegisterOffNames + protocol::kNameSlotSize;
    // Each character takes two bytes, low byte first. "Bri 2" is 5 characters, so 10 bytes plus a
    // two-byte terminator make the 12 bytes compared.
    const std::uint8_t expected[] = {'B', 0, 'r', 0, 'i', 0, ' ', 0, '2', 0, 0, 0};
    EXPECT_EQ(std::memcmp(slot1, expected, sizeof expected), 0);
    // A name longer than a slot is cut to 19 characters and keeps its terminator.
    const std::uint8_t* slot2 = slot1 + protocol::kNameSlotSize;
    EXPECT_EQ(protocol::NameSlotText(std::span(slot2, protocol::kNameSlotSize)), "An adapter name far");
    // 19 characters of two bytes fill bytes 0 to 37, which puts the terminator at byte 38.
    EXPECT_EQ(ReadLe16(slot2 + 38), 0);
    // Slots past the count are cleared, not left as the caller filled them.
    for (std::size_t i = 3 * protocol::kNameSlotSize; i < protocol::kNameSlotCount * protocol::kNameSlotSize; ++i)
        ASSERT_EQ(block[protocol::kRegisterOffNames + i], 0) << "at " << i;
}

TEST(DriverRequests, EachRegistrationGetsItsOwnValue)
{
    // The session is used just to install the driver. Both clients open handles of their own, so
    // the two registrations exist side by side when their values are compared.
    DriverSession session(FastConfig(), false);
    DriverClient first;
    DriverClient second;
    ASSERT_EQ(first.Open(), 0u);
    ASSERT_EQ(second.Open(), 0u);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::vector<std::string> names;
    ASSERT_EQ(first.Register(a, names), 0u);
    ASSERT_EQ(second.Register(b, names), 0u);
    EXPECT_NE(a, b);
}

TEST(DriverRequests, OpenByNameGivesConnectionOrResponseCode)
{
    DriverSession session(ThreeAdapters(), false);
    DriverClient& client = session.Client();
    ASSERT_EQ(client.Open(), 0u);
    std::uint32_t registration = 0;
    std::vector<std::string> names;
    ASSERT_EQ(client.Register(registration, names), 0u);

    std::uint32_t connection = 0;
    // Starts at 99, a value that is neither success nor the code expected below, so the 0 checked
    // after the call must have been stored by it.
    std::uint32_t response = 99;
    ASSERT_EQ(client.OpenAdapter("Bri 2", connection, response), 0u);
    EXPECT_EQ(response, 0u);
    EXPECT_NE(connection, 0u);

    std::uint32_t again = 0;
    ASSERT_EQ(client.OpenAdapter("Bri 2", again, response), 0u);
    EXPECT_NE(again, connection) << "a second open of one adapter is a second connection";

    // Names are matched with regard to case. An unknown name does not fail the request: the call
    // still returns 0 and the refusal is in the response code. The connection is overwritten with
    // 0, so the number left in again by the open before it does not survive.
    ASSERT_EQ(client.OpenAdapter("bri 2", again, response), 0u);
    EXPECT_EQ(response, kOpenResponseNoSuchAdapter);
    EXPECT_EQ(again, 0u);
    // The listed (cut) name opens the adapter whose configured name is longer.
    ASSERT_EQ(client.OpenAdapter(names[2], again, response), 0u);
    EXPECT_EQ(response, 0u);
}

TEST(DriverRequests, CloseAnswersWithResponseCode)
{
    DriverSession session(FastConfig());
    std::uint32_t response = 99;
    ASSERT_EQ(session.Client().CloseAdapter(session.Connection(), response), 0u);
    EXPECT_EQ(response, 0u);
    // The session keeps its connection number after the close, so the same number is sent twice.
    // As with an open, the request itself succeeds and the response code carries the refusal.
    ASSERT_EQ(session.Client().CloseAdapter(session.Connection(), response), 0u);
    EXPECT_EQ(response, kCloseResponseNoSuchConnection);
}

TEST(DriverRequests, RequestsNeedTheRegistrationAndConnectionOfTheirHandle)
{
    DriverSession session(FastConfig());
    // A second handle that is opened but never registered. It presents the session's values, which
    // are valid in themselves but belong to another handle.
    DriverClient other;
    ASSERT_EQ(other.Open(), 0u);
    std::uint32_t registration = session.Client().RegistrationValue();

    struct Case {
        const char* what;
        std::uint32_t op;
        std::uint32_t registration;
        std::uint32_t connection;
        const DriverClient* client;
        ErrorCode expected;
    };
    // The expected values are Win32 codes: 87 invalid parameter, 6 invalid handle, 1 invalid
    // function. A bad registration gives 87 and a bad connection gives 6. The read from the other
    // handle gives 6 although it names an existing registration and connection, because neither
    // belongs to that handle.
    const Case cases[] = {
        {"open, unknown registration", protocol::kOpOpen, registration + 100, 0, &session.Client(), 87},
        {"close, unknown registration", protocol::kOpClose, registration + 100, session.Connection(), &session.Client(), 87},
        {"unregister, unknown registration", protocol::kOpUnregister, registration + 100, 0, &session.Client(), 87},
        {"read, unknown connection", protocol::kOpRead, registration, session.Connection() + 7, &session.Client(), 6},
        {"write, unknown connection", protocol::kOpWrite, registration, session.Connection() + 7, &session.Client(), 6},
        {"read, registration of another handle", protocol::kOpRead, registration, session.Connection(), &other, 6},
        {"unregister from another handle", protocol::kOpUnregister, registration, 0, &other, 87},
        {"no such operation", 7, registration, 0, &session.Client(), 1},
        {"operation 0", 0, registration, 0, &session.Client(), 1},
    };
    for (const Case& c : cases) {
        RequestBlock block = Block(c.op, c.registration);
        WriteLe32(block.data() + 8, c.connection);
        // A write also has its header length, class and message checked, and a fault there gives
        // 87. Filling them in correctly leaves the unknown connection as the one reason for
        // refusal, so the 6 in the table is really about the connection.
        if (c.op == protocol::kOpWrite) {
            auto message = protocol::BuildLineMessage(protocol::kOpLineGetStatus);
            WriteLe16(block.data() + protocol::kWriteOffHeaderLength, protocol::kLineHeaderSize);
            block[protocol::kWriteOffClass] = protocol::kWriteClassManagement;
            std::memcpy(block.data() + protocol::kWriteOffMessage, message.data(), message.size());
        }
        EXPECT_EQ(c.client->Request(block), c.expected) << c.what;
    }
    // The registration still works for its own handle afterwards.
    ReadMessage answer;
    // A full exchange shows that the refused close and unregister requests, including the one from
    // the other handle, took nothing away from the session.
    EXPECT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), protocol::kLineHeaderSize, answer));
}

TEST(DriverRequests, OtherControlCodesAndShortBuffersAreRefused)
{
    DriverSession session(FastConfig(), false);
    ASSERT_EQ(session.Client().Open(), 0u);
    RequestBlock block = Block(protocol::kOpRegister);
    // One record serves both control calls in turn, so the result of the first is collected before
    // the second is issued.
    platform::CompletionRecord record(platform::Event::Create());
    const platform::DeviceHandle& handle = session.Client().Handle();

    // In a Windows control code the function number starts at bit 2. Adding 4 therefore names the
    // next function and leaves the transfer method in the low two bits as it was.
    handle.Control(protocol::kControlCode + 4, block.data(), block.size(), block.data(), block.size(), record);
    EXPECT_EQ(handle.Result(record, nullptr, true), platform::kErrorInvalidFunction);

    // The control code is right this time and both lengths are cut to 100, so the size alone
    // causes the refusal. The error differs from that of the wrong code, which tells the two
    // checks apart.
    handle.Control(protocol::kControlCode, block.data(), 100, block.data(), 100, record);
    EXPECT_EQ(handle.Result(record, nullptr, true), platform::kErrorInvalidParameter);
}

TEST(DriverRequests, ReadWaitsUntilAMessageIsReady)
{
    DriverSession session(FastConfig());
    auto read = session.Client().StartRead(session.Connection());
    ReadMessage message;
    // A time-out ends the wait but not the read. The same read object is waited on again below and
    // receives the answer, so no second read is issued.
    EXPECT_EQ(read->Wait(message, 1000), platform::kErrorWaitTimeout) << "nothing to hand up yet";

    ASSERT_EQ(session.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), protocol::kLineHeaderSize), 0u);
    ASSERT_EQ(read->Wait(message, protocol::kDriverTimeoutMs), 0u);
    EXPECT_EQ(message.Type(), protocol::kOpLineGetStatus);
    EXPECT_EQ(message.headerLength, protocol::kLineHeaderSize);
    EXPECT_EQ(message.dataLength, protocol::kLineStatusMinSize);
}

TEST(DriverRequests, OneStandingReadPerConnection)
{
    DriverSession session(FastConfig());
    auto first = session.Client().StartRead(session.Connection());
    ReadMessage message;
    // A second read is refused at once rather than queued behind the first. The refusal must also
    // leave the first read in place, which the answer to the status request then shows.
    EXPECT_EQ(session.Client().Read(session.Connection(), message, protocol::kDriverTimeoutMs),
              platform::kErrorInvalidParameter);
    ASSERT_EQ(session.Send(protocol::BuildLineMessage(protocol::kOpLineGetStatus), protocol::kLineHeaderSize), 0u);
    EXPECT_EQ(first->Wait(message, protocol::kDriverTimeoutMs), 0u) << "the first read is still the one served";
}

TEST(DriverRequests, QueuedAnswersComeOneReadEachInTheirOrder)
{
    // At full speed every read goes through the worker; at a line's pace one issued while answers
    // wait is taken on the calling thread.
    for (std::uint32_t speed : {0u, 100u}) {
        DriverConfig config = FastConfig();
        config.speedPercent = speed;
        DriverSession session(config);
        // The session's constructor reports failures without stopping the test. Without this
        // check, a failed set-up would go on into the sends and reads below and bury the first
        // cause.
        ASSERT_FALSE(::testing::Test::HasFailure());
        // The middle request differs from its neighbours, so two adjacent answers that change
        // places show up as a wrong type.
        const std::uint32_t ops[] = {protocol::kOpLineGetStatus, protocol::kOpLineGetStatistics,
                                     protocol::kOpLineGetStatus};
        // All three requests are written before the first read, so that answers can queue up in
        // the driver.
        for (std::uint32_t op : ops)
            ASSERT_EQ(session.Send(protocol::BuildLineMessage(op), protocol::kLineHeaderSize), 0u) << speed;
        for (std::uint32_t op : ops) {
            ReadMessage message;
            ASSERT_EQ(session.Client().Read(session.Connection(), message, protocol::kDriverTimeoutMs), 0u) << speed;
            EXPECT_EQ(message.Type(), op) << speed;
        }
        auto read = session.Client().StartRead(session.Connection());
        ReadMessage message;
        EXPECT_EQ(read->Wait(message, 200), platform::kErrorWaitTimeout) << speed << ": nothing more to hand up";
    }
}

TEST(DriverRequests, StandingReadEndsWithAnErrorWhenItsConnectionGoes)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each gets the session as its argument.
        void (*end)(DriverSession&);
    };
    const Case cases[] = {
        {"close request", [](DriverSession& s) {
             std::uint32_t response = 1;
             EXPECT_EQ(s.Client().CloseAdapter(s.Connection(), response), 0u);
         }},
        {"unregister", [](DriverSession& s) { EXPECT_EQ(s.Client().Unregister(), 0u); }},
        {"device handle closed", [](DriverSession& s) { s.Client().Close(); }},
    };
    for (const Case& c : cases) {
        DriverSession session(FastConfig());
        auto read = session.Client().StartRead(session.Connection());
        // The read is already standing when its connection is taken away. It must then end with
        // the abort code; a time-out here would mean that the read was left hanging.
        c.end(session);
        ReadMessage message;
        EXPECT_EQ(read->Wait(message, protocol::kDriverTimeoutMs), platform::kErrorOperationAborted) << c.what;
    }
}

TEST(DriverRequests, UnregisterClosesTheRegistrationsConnections)
{
    DriverSession session(FastConfig());
    ASSERT_EQ(session.Client().Unregister(), 0u);
    ReadMessage message;
    // The session still holds the old connection number. After the unregister it gives the same
    // error as a number that never existed.
    EXPECT_EQ(session.Client().Read(session.Connection(), message, protocol::kDriverTimeoutMs),
              platform::kErrorInvalidHandle);
}

TEST(DriverRequests, WritesAreCheckedBeforeTheyAreTaken)
{
    DriverSession session(FastConfig());
    auto status = protocol::BuildLineMessage(protocol::kOpLineGetStatus);
    struct Case {
        const char* what;
        std::uint16_t headerLength;
        std::uint16_t dataLength;
        std::uint8_t writeClass;
    };
    // Each row breaks one rule. 16 + 300 is 316, one byte past the limit of 315. In the last two
    // rows 12 + 4 and 8 + 8 both keep the total at 16, so the refusal comes from the header length
    // and not from the size.
    const Case cases[] = {
        {"header and data past 315 bytes", 16, 300, 2},
        {"write class other than 2", 16, 0, 1},
        {"header too short for a line message", 12, 4, 2},
        {"header shorter than any message", 8, 8, 2},
    };
    for (const Case& c : cases) {
        // The block is filled by hand because Send has no parameter for the write class or for a
        // data length that disagrees with the message.
        RequestBlock block = Block(protocol::kOpWrite, session.Client().RegistrationValue());
        WriteLe32(block.data() + protocol::kWriteOffConnection, session.Connection());
        WriteLe16(block.data() + protocol::kWriteOffHeaderLength, c.headerLength);
        WriteLe16(block.data() + protocol::kWriteOffDataLength, c.dataLength);
        block[protocol::kWriteOffClass] = c.writeClass;
        // The same well-formed status message is copied in whatever lengths the row claims, so its
        // contents give no ground for refusal.
        std::memcpy(block.data() + protocol::kWriteOffMessage, status.data(), status.size());
        EXPECT_EQ(session.Client().Request(block), platform::kErrorInvalidParameter) << c.what;
    }
    // One read after the loop covers all the rows: had any of the writes been taken, its answer
    // would be waiting here.
    EXPECT_FALSE(session.Next(1000)) << "a refused write has no answer";
}

TEST(DriverRequests, UnknownModuleIsRefused)
{
    DriverSession session(FastConfig());
    auto message = protocol::BuildLineMessage(protocol::kOpLineGetStatus);
    // Replaces the 16-bit module number at the start of a message that is otherwise valid and sent
    // with its proper header length.
    WriteLe16(message.data(), 9);
    EXPECT_EQ(session.Send(message, protocol::kLineHeaderSize), platform::kErrorInvalidParameter);
}

}  // namespace
}  // namespace tovik::test
