#pragma once
// A driver installed as \\.\FENNTAV for one test, a client registered with it and one adapter
// opened (GSM open answered), plus exchanges that read through trace events to the answer.

#include "driver/DriverClient.h"
#include "driver/DriverConfig.h"
#include "driver/FennTavDriver.h"
#include "platform/FieldReader.h"
#include "platform/Timeouts.h"
#include "protocol/AdapterName.h"
#include "protocol/LapdFrame.h"
#include "protocol/ManagementMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::test {

// Short enough to keep the time-out paths quick, long enough for a sanitizer build.
inline constexpr double kDriverTestTimeoutScale = 0.05;

// One adapter on the shipped line configuration, full speed, seed 1.
driver::DriverConfig FastConfig(driver::ScenarioKind kind = driver::ScenarioKind::Calls);

struct TraceEvent {
    std::uint32_t type = 0;
    std::uint8_t direction = 0;
    std::uint32_t channel = 0;
    std::uint32_t time = 0;
    std::vector<std::uint8_t> data;
    driver::ReadMessage raw;
};
std::optional<TraceEvent> AsTraceEvent(const driver::ReadMessage& message);

class DriverSession {
public:
    // Installs the driver; when open is set, registers, opens the first adapter and exchanges the
    // GSM open. Failures are reported as test failures (check HasFailure in the caller).
    explicit DriverSession(driver::DriverConfig config, bool open = true);
    ~DriverSession();

    driver::FennTavDriver& Driver() { return *m_installed.driver; }
    driver::DriverClient& Client() { return m_client; }
    std::uint32_t Connection() const { return m_connection; }
    const std::vector<std::string>& Names() const { return m_names; }

    platform::ErrorCode Send(const std::vector<std::uint8_t>& message, std::uint16_t headerLength);
    // Sends the message and reads until a message that is not a trace event arrives; trace
    // events met on the way go to trace when given.
    ::testing::AssertionResult Exchange(const std::vector<std::uint8_t>& message, std::uint16_t headerLength,
                                        driver::ReadMessage& answer, std::vector<TraceEvent>* trace = nullptr);
    // Reads the next message; nothing after the (scaled) time-out.
    std::optional<driver::ReadMessage> Next(std::uint32_t timeoutMs = protocol::kDriverTimeoutMs);
    // Reads trace events until one satisfies done (true), or the time-out or an answer (false).
    template <typename Done>
    bool ReadTraceUntil(Done done, std::vector<TraceEvent>* seen = nullptr, std::size_t limit = 200000)
    {
        for (std::size_t i = 0; i < limit; ++i) {
            auto message = Next();
            if (!message)
                return false;
            auto event = AsTraceEvent(*message);
            if (!event)
                return false;
            if (seen)
                seen->push_back(*event);
            if (done(*event))
                return true;
        }
        return false;
    }

    // Trace enable (mask 28 unless told) and its answer.
    ::testing::AssertionResult EnableTrace(std::uint32_t mask = protocol::kTraceMaskAll);

private:
    platform::ScopedTimeoutScale m_scale{kDriverTestTimeoutScale};
    driver::InstalledDriver m_installed;
    driver::DriverClient m_client;
    std::uint32_t m_registration = 0;
    std::uint32_t m_connection = 0;
    std::vector<std::string> m_names;
};

// Frame helpers for the checks.
bool IsTeiMessage(const TraceEvent& event, protocol::lapd::TeiMessage message);
bool IsUFrame(const TraceEvent& event, std::uint8_t control);  // control with P/F cleared
// Q.931 message type of an I or UI frame carrying Q.931; -1 otherwise.
int Q931Type(const TraceEvent& event);
bool HasElement(const TraceEvent& event, std::uint8_t identifier);
// The two "SPID accepted" endpoint identifier answers of a line with two terminals.
bool IsEndpointAnswer(const TraceEvent& event);
// An RR response with F=1 from the network: the end of an idle poll.
bool IsPollResponse(const TraceEvent& event);
int Tei(const TraceEvent& event);

}  // namespace tovik::test
