#include "tests/driver/DriverTestSupport.h"

#include "driver/FrameBuilder.h"
#include "driver/SimEvent.h"
#include "platform/ByteOrder.h"
#include "protocol/Q931Header.h"

namespace tovik::test {

using namespace tovik::driver;

DriverConfig FastConfig(ScenarioKind kind)
{
    DriverConfig config = DefaultDriverConfig();
    config.speedPercent = 0;
    config.scenario = kind;
    return config;
}

std::optional<TraceEvent> AsTraceEvent(const ReadMessage& message)
{
    // A trace type with too few bytes for its header also gives nothing, so Exchange would take
    // such a message for the answer.
    if (!tracefile::IsTraceEvent(message.Type()) || message.bytes.size() < tracefile::kEventHeaderSize)
        return std::nullopt;
    TraceEvent event;
    event.type = message.Type();
    event.direction = message.bytes[tracefile::kEventOffFlags];
    const FieldReader fields(message.bytes);
    event.channel = fields.Le32(tracefile::kEventOffChannel).value_or(0);
    event.time = fields.Le32(kEventOffTime).value_or(0);
    auto data = message.Data();
    event.data.assign(data.begin(), data.end());
    event.raw = message;
    return event;
}

DriverSession::DriverSession(DriverConfig config, bool open)
{
    platform::ErrorCode error = 0;
    // The driver has to be installed before the client opens its handle. The members follow the
    // same order, so the client is also destroyed before the driver.
    m_installed = InstallFennTavDriver(std::move(config), &error);
    EXPECT_EQ(error, 0u);
    if (!open)
        return;
    EXPECT_EQ(m_client.Open(), 0u);
    EXPECT_EQ(m_client.Register(m_registration, m_names), 0u);
    // Without this check names[0] would read past an empty list. The failure is recorded and the
    // constructor returns, because GoogleTest's fatal assertions cannot be used in a constructor.
    if (m_names.empty()) {
        ADD_FAILURE() << "no adapter listed";
        return;
    }
    std::uint32_t response = 1;
    EXPECT_EQ(m_client.OpenAdapter(m_names[0], m_connection, response), 0u);
    EXPECT_EQ(response, 0u);
    ReadMessage answer;
    EXPECT_TRUE(Exchange(protocol::BuildGsmOpenMessage(), protocol::kGsmHeaderSize, answer));
}

DriverSession::~DriverSession()
{
    m_client.Close();
}

platform::ErrorCode DriverSession::Send(const std::vector<std::uint8_t>& message, std::uint16_t headerLength)
{
    return m_client.Write(m_connection, message, headerLength);
}

std::optional<ReadMessage> DriverSession::Next(std::uint32_t timeoutMs)
{
    ReadMessage message;
    // Any read error gives nothing, not just a time-out, so a caller cannot tell a closed
    // connection from a silent one.
    if (m_client.Read(m_connection, message, timeoutMs) != 0)
        return std::nullopt;
    return message;
}

::testing::AssertionResult DriverSession::Exchange(const std::vector<std::uint8_t>& message,
                                                   std::uint16_t headerLength, ReadMessage& answer,
                                                   std::vector<TraceEvent>* trace)
{
    if (platform::ErrorCode error = Send(message, headerLength))
        return ::testing::AssertionFailure() << "write failed with " << error;
    // Each pass starts a new time-out, so the limit applies to the gap between messages and not to
    // the whole exchange.
    for (;;) {
        auto next = Next();
        if (!next)
            return ::testing::AssertionFailure() << "no answer";
        if (auto event = AsTraceEvent(*next)) {
            if (trace)
                trace->push_back(*event);
            continue;
        }
        answer = *next;
        return ::testing::AssertionSuccess();
    }
}

::testing::AssertionResult DriverSession::EnableTrace(std::uint32_t mask)
{
    ReadMessage answer;
    auto result = Exchange(protocol::BuildTraceControlMessage(mask), protocol::kTraceControlHeaderSize, answer);
    if (!result)
        return result;
    // Exchange succeeds as soon as an answer arrives; whether the driver accepted the mask is in
    // the answer's status.
    if (answer.Status() != 0)
        return ::testing::AssertionFailure() << "trace control status " << answer.Status();
    return ::testing::AssertionSuccess();
}

bool IsTeiMessage(const TraceEvent& event, protocol::lapd::TeiMessage message)
{
    const auto& f = event.data;
    return event.type == tracefile::kEventDChannel && f.size() >= 8 && (f[0] >> 2) == kSapiManagement &&
           (f[1] >> 1) == kTeiBroadcast && f[3] == protocol::lapd::kManagementEntity &&
           f[protocol::lapd::kTeiMessageTypeOctet] == static_cast<std::uint8_t>(message);
}

bool IsUFrame(const TraceEvent& event, std::uint8_t control)
{
    // 0xEF masks out bit 4, the P/F bit: a control octet of 0x7F becomes 0x6F and matches SABME.
    return event.type == tracefile::kEventDChannel && event.data.size() >= 3 && (event.data[2] & 0xEF) == control;
}

int Q931Type(const TraceEvent& event)
{
    const auto& f = event.data;
    if (event.type != tracefile::kEventDChannel || f.size() < 3)
        return -1;
    std::size_t at = (f[2] & 0x01) == 0 ? 4 : (f[2] & 0xEF) == 0x03 ? 3 : 0;
    if (at == 0 || f.size() < at + 3 || f[at] != protocol::q931::kProtocolQ931)
        return -1;
    std::size_t typeAt = at + 2 + (f[at + 1] & 0x0F);
    return typeAt < f.size() ? f[typeAt] & 0x7F : -1;
}

bool HasElement(const TraceEvent& event, std::uint8_t identifier)
{
    const auto& f = event.data;
    if (Q931Type(event) < 0)
        return false;
    std::size_t at = (f[2] & 0x01) == 0 ? 4 : 3;
    std::size_t position = at + 3 + (f[at + 1] & 0x0F);
    while (position < f.size()) {
        std::uint8_t id = f[position];
        if (id == identifier)
            return true;
        // An identifier with the top bit set is a whole element in one octet and has no length to
        // skip.
        if (id & 0x80) {
            ++position;
            continue;
        }
        if (position + 1 >= f.size())
            break;
        position += 2 + f[position + 1];
    }
    return false;
}

bool IsEndpointAnswer(const TraceEvent& event)
{
    return !event.data.empty() && (event.direction & 1) != 0 &&
           Q931Type(event) == static_cast<int>(MessageType::Information) &&
           HasElement(event, kIeEndpointIdentifier);
}

bool IsPollResponse(const TraceEvent& event)
{
    const auto& f = event.data;
    return event.type == tracefile::kEventDChannel && (event.direction & 1) != 0 && f.size() == 4 && f[2] == 0x01 &&
           (f[3] & 0x01) != 0;
}

int Tei(const TraceEvent& event)
{
    return event.data.size() >= 2 ? event.data[1] >> 1 : -1;
}

}  // namespace tovik::test
