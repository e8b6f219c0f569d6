// The request blocks tavagent sends, as the driver receives them, and the results of the channel:
// registration, time-outs, refused lengths, reads and closing.

#include "tests/service/ServiceTestSupport.h"

#include "platform/ByteOrder.h"
#include "platform/Event.h"
#include "platform/SystemInfo.h"
#include "platform/Thread.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace tovik::test {
namespace {

using driver::DriverConfig;
using driver::ScenarioKind;

const std::string kTimedOutText = "The application has timed out.\n Turn the computer off and try once again.";

// The block starts as kRequestSize zero bytes, so each field a test leaves out is compared as zero
// with what the driver received.
Bytes Block(std::uint32_t operation, std::uint32_t registration)
{
    Bytes block(protocol::kRequestSize, 0);
    WriteLe32(block.data() + protocol::kReqOffOperation, operation);
    WriteLe32(block.data() + protocol::kReqOffRegistration, registration);
    return block;
}

void Put32(Bytes& block, std::size_t offset, std::uint32_t value)
{
    WriteLe32(block.data() + offset, value);
}

void Put16(Bytes& block, std::size_t offset, std::uint16_t value)
{
    WriteLe16(block.data() + offset, value);
}

void PutBytes(Bytes& block, std::size_t offset, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Widens each character with a zero high byte, low byte first, which is correct for ASCII only. No
// terminator is added: inside a zeroed block the following bytes supply it, elsewhere the caller
// appends two zeros.
Bytes Utf16(std::string_view text)
{
    Bytes units;
    for (char c : text)
        units.insert(units.end(), {static_cast<std::uint8_t>(c), 0});
    return units;
}

// The message holds header and data in one run, and the data length is whatever remains after the
// header. A 20-byte message with a 12-byte header gives a data length of 8. headerLength must not
// exceed the message size, or the subtraction wraps.
Bytes WriteBlock(std::uint32_t registration, std::uint32_t connection, std::uint16_t headerLength,
                 const Bytes& message)
{
    Bytes block = Block(protocol::kOpWrite, registration);
    Put32(block, protocol::kWriteOffConnection, connection);
    Put16(block, protocol::kWriteOffHeaderLength, headerLength);
    Put16(block, protocol::kWriteOffDataLength, static_cast<std::uint16_t>(message.size() - headerLength));
    block[protocol::kWriteOffClass] = 2;
    PutBytes(block, protocol::kWriteOffMessage, message);
    return block;
}

// Opens and closes one connection, then compares the blocks the tap recorded with blocks built by
// hand. Comparing whole blocks also catches stray bytes in fields that an operation does not use.
TEST(TavRequests, EachOperationReachesTheDriverAsItsWholeBlock)
{
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    ASSERT_EQ(session.CloseConnection(), 0);
    // The session keeps both identifiers after closing, so they can still be used to build the
    // expected blocks.
    const std::uint32_t registration = session.Registration();
    const std::uint32_t connection = session.ConnectionId();

    Bytes open = Block(protocol::kOpOpen, registration);
    PutBytes(open, protocol::kOpenOffName, Utf16("FennTav Adapter 1"));
    Bytes read = Block(protocol::kOpRead, registration);
    Put32(read, protocol::kReadOffConnection, connection);
    Bytes close = Block(protocol::kOpClose, registration);
    Put32(close, protocol::kCloseOffConnection, connection);
    // The order matters here. Registering carries registration 0 because none has been assigned
    // yet; the first write splits into 12 header and 8 data bytes, the second is header only.
    // TavClose also unregisters, so two blocks end the list.
    const std::vector<Bytes> expected = {
        Block(protocol::kOpRegister, 0),
        open,
        WriteBlock(registration, connection, 12, Hex("01 00 01 00 01 00 00 00 00 00 00 00  00 00 04 00 02 00 00 00")),
        WriteBlock(registration, connection, 12, Hex("01 00 01 00 02 00 00 00 00 00 00 00")),
        close,
        Block(protocol::kOpUnregister, registration),
    };

    // Reads come from the monitor thread, so their number and their place among the other requests
    // are not fixed. They are checked one by one and kept out of the ordered comparison.
    std::vector<Bytes> others;
    int reads = 0;
    for (const driver::TapRecord& record : session.Tap().Records()) {
        EXPECT_EQ(record.controlCode, 0xCCCC2004u);
        EXPECT_EQ(record.outputSize, 332u);
        if (record.Operation() == protocol::kOpRead) {
            EXPECT_EQ(record.block, read);
            ++reads;
        } else {
            others.push_back(record.block);
        }
    }
    EXPECT_EQ(others, expected);
    EXPECT_GE(reads, 2);  // the answers of the GSM open and the GSM close
}

TEST(TavRegistration, CopiesAllEightSlotsEachUpToItsTerminator)
{
    DriverConfig config = FastConfig(ScenarioKind::Idle);
    config.adapters = {{"FennTav Adapter 1", {}}, {"Bri 2", {}}, {"ISDN 3", {}}};
    TavSession session(config);
    TavDevice device = kTavInvalidDevice;
    std::uint32_t registration = 0;
    std::uint32_t count = 0;
    TavAdapterName names[kTavAdapterSlots];
    // The fill makes every byte that TavRegister leaves alone recognisable afterwards.
    std::memset(names, 0xEE, sizeof names);

    ASSERT_EQ(TavRegister(&device, &registration, &count, names), 0);
    EXPECT_NE(device, kTavInvalidDevice);
    EXPECT_NE(registration, 0u);
    EXPECT_EQ(count, 3u);
    const char* listed[] = {"FennTav Adapter 1", "Bri 2", "ISDN 3"};
    for (int slot = 0; slot < kTavAdapterSlots; ++slot) {
        SCOPED_TRACE(slot);
        // The driver cleared the slots past its count; only their terminators are taken.
        Bytes expected = slot < 3 ? Utf16(listed[slot]) : Bytes{};
        // For "Bri 2" this expects 10 bytes of text, two zero bytes and then 0xEE to the end of
        // the slot. An unused slot expects just the two zeros before the fill.
        expected.insert(expected.end(), {0, 0});
        expected.resize(sizeof names[slot], 0xEE);
        EXPECT_EQ(Bytes(names[slot], names[slot] + sizeof names[slot]), expected);
    }
    EXPECT_TRUE(platform::NamedObjectExists("IncomingQueueEmpty"));
    // This registration bypassed TavSession::Register, so the session's destructor does not know
    // of it and the test must end it itself.
    EXPECT_EQ(TavUnregister(device, registration), 0);
}

struct RegisterCase {
    const char* name;
    std::optional<std::uint32_t> platformId;  // none: the version cannot be determined
    bool deviceMissing;
    std::vector<std::string> messages;
    bool deviceOpenFails;  // result 6 and the invalid handle stored; otherwise nothing stored
};

TEST(TavRegistration, PlatformAndDeviceFailures)
{
    const RegisterCase cases[] = {
        {"version unknown", std::nullopt, false, {"FATAL - Cannot determine Platform Version"}, false},
        {"Win32s", platform::kPlatformWin32s, false, {"FATAL - Unsupported Platform Version"}, false},
        {"Windows 95 family: its device is not served", platform::kPlatformWindows, false, {}, true},
        {"NT family without the driver", platform::kPlatformWin32Nt, true, {}, true},
    };
    for (const RegisterCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverConfig config = FastConfig(ScenarioKind::Idle);
        config.faults.deviceMissing = c.deviceMissing;
        TavSession session(config);
        platform::PlatformVersion version;
        if (c.platformId)
            version.platformId = *c.platformId;
        // A null pointer stands for a version that cannot be determined, which differs from having
        // no override at all.
        platform::OverridePlatformVersion(c.platformId ? &version : nullptr);

        // A marker handle tells "never written" apart from "set to the invalid handle". The value
        // 77 does the same for the two numbers.
        const auto untouched = reinterpret_cast<TavDevice>(std::uintptr_t{0x5A5A});
        TavDevice device = untouched;
        std::uint32_t registration = 77;
        std::uint32_t count = 77;
        TavAdapterName names[kTavAdapterSlots] = {};
        int result = TavRegister(&device, &registration, &count, names);
        // Cleared straight after the call, so that neither the rest of this case nor the next one
        // runs under the forced version.
        platform::ClearPlatformVersionOverride();

        EXPECT_EQ(session.Messages().Messages(), c.messages);
        if (c.deviceOpenFails) {
            EXPECT_EQ(result, 6);
            EXPECT_EQ(device, kTavInvalidDevice);
        } else {
            EXPECT_NE(result, 0);
            // Result 6 is reserved for a device that could not be opened, so a version failure has
            // to return something else.
            EXPECT_NE(result, 6);
            EXPECT_EQ(device, untouched);
        }
        EXPECT_EQ(registration, 77u);
        EXPECT_EQ(count, 77u);
        // In all four cases registration fails before any request block reaches the driver.
        EXPECT_TRUE(session.Tap().Records().empty());
    }
}

TEST(TavRequests, AWriteTheDriverDoesNotCompleteTimesOutAndTheConnectionGoesOn)
{
    DriverConfig config = FastConfig(ScenarioKind::Idle);
    config.faults.stallWriteOpcode = protocol::kOpLineZeroStatistics;
    TavSession session(config);
    ASSERT_EQ(session.Open(), 0);
    // The limits are shortened only after Open, so that opening still has the full time and only
    // the stalled write runs into the short limit.
    platform::ScopedTimeoutScale fast(kTimeoutTestScale);

    // 258 is the Win32 code for a wait that timed out.
    EXPECT_EQ(TavLineZeroStatistics(session.Device(), session.Registration(), session.ConnectionId()), 258);
    EXPECT_EQ(session.Messages().Messages(), std::vector<std::string>{kTimedOutText});
    // The stuck write was cancelled, not left behind: the next request goes through.
    Answer answer;
    ASSERT_TRUE(session.Exchange(
        [&] { return TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()); }, answer));
    EXPECT_EQ(answer.Type(), protocol::kOpLineGetStatus);
}

TEST(TavRequests, AStandingReadHasNoTimeLimit)
{
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    platform::ScopedTimeoutScale fast(0.01);
    // At a scale of 0.01 the 10 000 ms limit becomes 100 ms, so this sleeps about 500 ms while the
    // monitor's read stands. A read under the same limit would have expired several times over.
    platform::Sleep(5 * platform::ScaledTimeout(10000));

    Answer answer;
    ASSERT_TRUE(session.Exchange(
        [&] { return TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()); }, answer));
    EXPECT_TRUE(session.Messages().Messages().empty());
    EXPECT_EQ(session.Messages().BeepCount(), 0);
}

TEST(TavRequests, AMessageLongerThanAWriteCarriesIsRefusedUnsent)
{
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    Bytes message = Hex("02 00 01 00 00 88 00 00 00 00 00 00 11 00 00 00");
    // Fills the buffer up to 316 bytes with values that follow the position, so a shifted or
    // shortened copy would not match.
    for (std::size_t i = message.size(); i < 316; ++i)
        message.push_back(static_cast<std::uint8_t>(i));
    const std::size_t writesBefore = session.Tap().Writes().size();

    // Header and data count together: 16 + 300 and 316 + 0 are both 316 and are refused with 87,
    // the Win32 code for an invalid parameter. Further down, 16 + 299 = 315 is accepted, so 315 is
    // the longest message.
    EXPECT_EQ(TavWrite(session.Device(), session.Registration(), session.ConnectionId(), 2, 16, 300, message.data()),
              87);
    EXPECT_EQ(TavWrite(session.Device(), session.Registration(), session.ConnectionId(), 2, 316, 0, message.data()),
              87);
    // An unchanged number of writes shows that the length was refused before anything was sent.
    EXPECT_EQ(session.Tap().Writes().size(), writesBefore);

    Answer answer;
    ASSERT_TRUE(session.Exchange(
        [&] {
            return TavWrite(session.Device(), session.Registration(), session.ConnectionId(), 2, 16, 299,
                            message.data());
        },
        answer));
    EXPECT_EQ(answer.Type(), protocol::kOpLineGetStatus);
    // Leaving out the last byte gives the 315 bytes that were sent, of which WriteBlock counts 299
    // as data.
    Bytes expected = WriteBlock(session.Registration(), session.ConnectionId(), 16, Bytes(message.begin(), message.end() - 1));
    EXPECT_EQ(session.Tap().Writes().back().block, expected);
}

TEST(TavRequests, ReadHandsOutANewBufferAndRefusesAMessageLongerThanTheBlock)
{
    DriverConfig config = FastConfig(ScenarioKind::Idle);
    config.faults.oversizeAnswerOpcode = protocol::kOpLineGetStatus;
    config.faults.failReadAt = 2;  // the monitor thread's second read: it ends, and the test reads itself
    TavSession session(config);
    ASSERT_EQ(session.Open(), 0);
    // The beep marks the end of the monitor thread. Without this wait the monitor could still take
    // the answer that the test means to read itself.
    ASSERT_TRUE(WaitUntil([&] { return session.Messages().BeepCount() == 1; }));

    ASSERT_EQ(TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()), 0);
    std::uint16_t headerLength = 0xAAAA;
    std::uint16_t dataLength = 0xAAAA;
    std::uint8_t* message = nullptr;
    // 13 is the Win32 code for invalid data. The refused read leaves both lengths and the pointer
    // as they were, so there is no buffer to free.
    EXPECT_EQ(TavRead(session.Device(), session.Registration(), session.ConnectionId(), &headerLength, &dataLength,
                      &message),
              13);
    EXPECT_EQ(headerLength, 0xAAAA);
    EXPECT_EQ(dataLength, 0xAAAA);
    EXPECT_EQ(message, nullptr);

    // Only the line status answer is made too long, so this answer is read normally and also shows
    // that the refused one does not block the channel.
    ASSERT_EQ(TavLinkGetStatus(session.Device(), session.Registration(), session.ConnectionId(), 2), 0);
    ASSERT_EQ(TavRead(session.Device(), session.Registration(), session.ConnectionId(), &headerLength, &dataLength,
                      &message),
              0);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(headerLength, 16);
    EXPECT_GE(dataLength, protocol::kLinkStatusMinSize);
    EXPECT_EQ(ReadLe32(message + protocol::kMsgOffOpcode), protocol::kOpLinkGetStatus);
    EXPECT_EQ(ReadLe32(message + protocol::kMsgOffAddressing), 0x211u);
    // The buffer from a successful TavRead belongs to the caller, who releases it with free.
    std::free(message);
}

struct CloseCase {
    const char* name;
    std::uint32_t closeResponseFault;
    std::uint32_t connectionOffset;  // added to the open connection's identifier
    std::uint32_t closeResponse;
};

TEST(TavRequests, CloseReturnsTheUnregisterResultAndStoresTheDriversResponse)
{
    // The return value and the stored response are independent: a driver response of 7, or 1 for
    // an identifier 1000 too high, still comes with a result of 0.
    const CloseCase cases[] = {
        {"closed", 0, 0, 0},
        {"the driver refuses", 7, 0, 7},
        {"no such connection: still unregistered", 0, 1000, 1},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriverConfig config = FastConfig(ScenarioKind::Idle);
        config.faults.closeResponse = c.closeResponseFault;
        TavSession session(config);
        ASSERT_EQ(session.Open(), 0);
        // A start value that no case expects, so that a response of 0 must really have been
        // stored.
        std::uint32_t closeResponse = 0xFFFF;
        // Called directly rather than through CloseConnection, so the session still counts as
        // registered and its destructor unregisters once more, ignoring the result.
        EXPECT_EQ(TavClose(session.Device(), session.Registration(), session.ConnectionId() + c.connectionOffset,
                           &closeResponse),
                  0);
        EXPECT_EQ(closeResponse, c.closeResponse);
        // The device handle is closed: it serves nothing any more.
        EXPECT_EQ(TavLineGetStatus(session.Device(), session.Registration(), session.ConnectionId()), 6);
        EXPECT_EQ(TavUnregister(session.Device(), session.Registration()), 6);
        EXPECT_EQ(session.Messages().BeepCount(), 1);
    }
}

}  // namespace
}  // namespace tovik::test
