#pragma once
// A simulated FennTav driver installed for one test, and the program's side of tavagent over it:
// the capture file with its header, the two named events, TavExchange and TavConnection, and the
// request/answer exchange and closing sequence as the adapter document performs them.

#include "driver/DriverConfig.h"
#include "driver/DriverTap.h"
#include "driver/FennTavDriver.h"
#include "platform/Event.h"
#include "platform/File.h"
#include "tavagent/TavAgent.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::test {

// How long a test waits for something that must happen; reaching it is a failure, never a
// measurement.
inline constexpr std::uint32_t kPatienceMs = 60000;
// For the tests that run into the system's 10 000 ms limits on purpose.
inline constexpr double kTimeoutTestScale = 0.05;

// One adapter on the shipped line configuration, full speed.
driver::DriverConfig FastConfig(driver::ScenarioKind kind = driver::ScenarioKind::Calls);
// The driver replays the records once the trace is switched on. The lead record, of a kind the
// trace mask leaves out, is stamped hours before them (less than half a day, which a replay would
// take for a clock set back): at the line's own pace the others would play only hours later, so
// none of them is lost before the trace is on.
driver::DriverConfig ReplayConfig(const std::filesystem::path& log);
Bytes ReplayLog(const Bytes& lead, const std::vector<Bytes>& records);

struct Answer {
    std::uint16_t headerLength = 0;
    std::uint16_t dataLength = 0;
    Bytes bytes;

    std::uint32_t Type() const;    // the word at offset 4
    std::uint32_t Status() const;  // the word at offset 8
};

// A capture file record as the monitor thread wrote it.
struct CaptureRecord {
    Bytes bytes;
    std::uint16_t Type() const;
    std::uint16_t Sequence() const;
};

class TavSession {
public:
    explicit TavSession(driver::DriverConfig config, bool withCaptureFile = true);
    ~TavSession();
    TavSession(const TavSession&) = delete;
    TavSession& operator=(const TavSession&) = delete;

    driver::FennTavDriver& Driver() { return *m_installed.driver; }
    driver::DriverTap& Tap() { return m_installed.driver->Tap(); }
    MessageCapture& Messages() { return m_messages; }

    int Register();
    // Registers unless done already, opens the first adapter.
    int Open();
    // The program's closing: GSM close, its answer (or 10 000 ms), acknowledge, TavClose.
    int CloseConnection(std::uint32_t* closeResponse = nullptr);

    // Sends a request and takes its answer the way the program does: wait, copy, reset, acknowledge.
    ::testing::AssertionResult Exchange(const std::function<int()>& request, Answer& answer);
    // Waits for the next answer without sending anything; false after kPatienceMs.
    bool TakeAnswer(Answer& answer);
    void Acknowledge();

    TavDevice Device() const { return m_device; }
    std::uint32_t Registration() const { return m_registration; }
    std::uint32_t ConnectionId() const { return m_connectionId; }
    std::uint32_t OpenResponse() const { return m_openResponse; }
    std::uint32_t AdapterCount() const { return m_adapterCount; }
    const TavAdapterName* Names() const { return m_names; }
    TavConnection& Connection() { return m_connection; }
    TavExchange& ExchangeRecord() { return m_exchange; }
    platform::Event& ResponseEvent() { return m_response; }

    const std::filesystem::path& CapturePath() const { return m_capturePath; }
    std::vector<CaptureRecord> CaptureRecords() const;
    // Waits until the capture file holds at least count records; false after kPatienceMs.
    bool WaitForRecords(std::size_t count) const;

private:
    MessageCapture m_messages;
    driver::InstalledDriver m_installed;
    TempDir m_dir;
    std::filesystem::path m_capturePath;
    platform::File m_capture;
    platform::Event m_response;
    platform::Event m_acknowledge;
    TavExchange m_exchange{};
    TavConnection m_connection{};
    TavDevice m_device = kTavInvalidDevice;
    std::uint32_t m_registration = 0;
    std::uint32_t m_adapterCount = 0;
    TavAdapterName m_names[kTavAdapterSlots] = {};
    std::uint32_t m_connectionId = 0;
    std::uint32_t m_openResponse = 0;
    bool m_registered = false;
};

// Capture file records of a file, after its 52-byte header; a torn last record is left out.
std::vector<CaptureRecord> ReadCaptureRecords(const std::filesystem::path& path);

// "02 01 7F" and the like.
Bytes Hex(std::string_view text);

// Waits until done() holds; false after kPatienceMs.
bool WaitUntil(const std::function<bool()>& done);

}  // namespace tovik::test
