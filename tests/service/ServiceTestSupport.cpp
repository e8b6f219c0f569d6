/*
 * Gives a test both ends of the channel: an installed simulated driver and the events, exchange
 * record and capture file that the calling program would own. Open registers if needed and passes
 * the connection record to TavOpen; from then on answers arrive in the exchange record and are
 * announced by the response event. Each answer must be copied, the event reset and the
 * acknowledgement set, in that order, before the next is awaited. Capture records are read back
 * from the file itself, by polling until enough have arrived.
 */
#include "tests/service/ServiceTestSupport.h"

#include "platform/FieldReader.h"
#include "platform/Thread.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"
#include "tracefile/TraceFormat.h"
#include "tracefile/TraceLogHeader.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace tovik::test {

using namespace tovik::driver;

DriverConfig FastConfig(ScenarioKind kind)
{
    DriverConfig config = DefaultDriverConfig();
    config.speedPercent = 0;
    config.scenario = kind;
    return config;
}

DriverConfig ReplayConfig(const std::filesystem::path& log)
{
    DriverConfig config = FastConfig();
    config.replayFile = log.string();
    return config;
}

Bytes ReplayLog(const Bytes& lead, const std::vector<Bytes>& records)
{
    Bytes log = LogFile({lead});
    for (const Bytes& record : records)
        log.insert(log.end(), record.begin(), record.end());
    return log;
}

// An answer too short to hold the field reads as 0, so a test fails on its comparison rather than
// on an access past the end.
std::uint32_t Answer::Type() const
{
    return FieldReader(bytes).Le32(protocol::kMsgOffOpcode).value_or(0);
}

std::uint32_t Answer::Status() const
{
    return FieldReader(bytes).Le32(protocol::kMsgOffStatus).value_or(0);
}

std::uint16_t CaptureRecord::Type() const
{
    return FieldReader(bytes).Le16(tracefile::kOffType).value_or(0);
}

std::uint16_t CaptureRecord::Sequence() const
{
    return FieldReader(bytes).Le16(tracefile::kOffSequence).value_or(0);
}

// The exchange and connection records point at members of this object, which is why a session
// cannot be copied. Without a capture file, captureFile stays null and the path stays empty.
TavSession::TavSession(DriverConfig config, bool withCaptureFile)
{
    platform::ErrorCode error = 0;
    m_installed = InstallFennTavDriver(std::move(config), &error);
    EXPECT_EQ(error, 0u) << "the driver could not be installed";
    Tap().SetRecording(true);

    m_response = platform::Event::CreateNamed(kTavAppEventName);
    m_acknowledge = platform::Event::CreateNamed(kTavDriverEventName);
    m_exchange.responseEvent = &m_response;
    m_exchange.ackEvent = &m_acknowledge;
    m_connection.exchange = &m_exchange;
    if (!withCaptureFile)
        return;
    // As the adapter document creates it: for writing, others may read, header first.
    m_capturePath = m_dir.File("trc0000.log");
    m_capture = platform::File::Open(m_capturePath.string(), platform::kAccessWrite, platform::kShareRead,
                                     platform::Disposition::CreateAlways);
    EXPECT_TRUE(m_capture.IsOpen());
    tracefile::FileHeader header = tracefile::BuildFileHeaderNow();
    EXPECT_EQ(m_capture.Write(header.data(), header.size()), 0u);
    // Set only once the header is written, so that records can only follow it.
    m_exchange.captureFile = &m_capture;
}

TavSession::~TavSession()
{
    // Whatever the test left open ends here, before the records the monitor uses go.
    if (m_registered)
        TavUnregister(m_device, m_registration);
    m_capture.Close();
}

int TavSession::Register()
{
    int result = TavRegister(&m_device, &m_registration, &m_adapterCount, m_names);
    m_registered = result == 0;
    return result;
}

// A failed registration is returned as it is, and TavOpen is then not attempted.
int TavSession::Open()
{
    if (!m_registered) {
        if (int result = Register())
            return result;
    }
    return TavOpen(m_device, m_registration, m_names[0], &m_connectionId, &m_openResponse, &m_connection);
}

// Neither the result of the GSM close nor that of the wait is checked: TavClose follows even if no
// answer came.
int TavSession::CloseConnection(std::uint32_t* closeResponse)
{
    TavGsmClose(m_device, m_registration, m_connectionId, nullptr);
    m_response.Wait(platform::ScaledTimeout(protocol::kDriverTimeoutMs));
    m_response.Reset();
    m_acknowledge.Set();
    std::uint32_t response = 0xFFFFFFFFu;
    int result = TavClose(m_device, m_registration, m_connectionId, &response);
    // Cleared whatever the result, because TavClose also unregisters; the destructor then does not
    // do it again.
    m_registered = false;
    if (closeResponse)
        *closeResponse = response;
    return result;
}

bool TavSession::TakeAnswer(Answer& answer)
{
    if (m_response.Wait(kPatienceMs) != platform::kWaitObject0)
        return false;
    answer.headerLength = m_exchange.headerLength;
    answer.dataLength = m_exchange.dataLength;
    // Header and data lie one after the other in the response, so 16 and 8 give 24 bytes. The copy
    // is needed because the exchange record is used again for later answers.
    answer.bytes.assign(m_exchange.response, m_exchange.response + answer.headerLength + answer.dataLength);
    return true;
}

// Reset comes before the acknowledgement. The other way round, the next answer could be signalled
// in between and its signal wiped out, leaving TakeAnswer to wait in vain.
void TavSession::Acknowledge()
{
    m_response.Reset();
    m_acknowledge.Set();
}

::testing::AssertionResult TavSession::Exchange(const std::function<int()>& request, Answer& answer)
{
    if (int result = request())
        return ::testing::AssertionFailure() << "the request failed with " << result;
    if (!TakeAnswer(answer))
        return ::testing::AssertionFailure() << "no answer came";
    Acknowledge();
    return ::testing::AssertionSuccess();
}

std::vector<CaptureRecord> TavSession::CaptureRecords() const
{
    return ReadCaptureRecords(m_capturePath);
}

bool TavSession::WaitForRecords(std::size_t count) const
{
    // The size first: reading and splitting a large capture on every look would be slow.
    const std::uintmax_t atLeast = tracefile::kFileHeaderSize + count * tracefile::kLayer1RecordLength;
    return WaitUntil([&] {
        std::error_code error;
        // On failure file_size returns the largest possible value, which would pass the size
        // check, so the error has to be tested as well.
        return std::filesystem::file_size(m_capturePath, error) >= atLeast && !error &&
               CaptureRecords().size() >= count;
    });
}

std::vector<CaptureRecord> ReadCaptureRecords(const std::filesystem::path& path)
{
    Bytes file = ReadFileBytes(path);
    std::vector<CaptureRecord> records;
    std::size_t at = tracefile::kFileHeaderSize;
    while (at + tracefile::kCommonHeaderSize <= file.size()) {
        std::uint32_t length = FieldReader(file).Le32(at).value_or(0);
        // The minimum length also stops a zero length from holding the loop in place. A length
        // reaching past the end of the file means that the record is not completely written yet.
        if (length < tracefile::kMinRecordLength || at + length > file.size())
            break;
        records.push_back(CaptureRecord{Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                                              file.begin() + static_cast<std::ptrdiff_t>(at + length))});
        at += length;
    }
    return records;
}

// Spaces are skipped wherever they stand, and a single digit left at the end is dropped.
Bytes Hex(std::string_view text)
{
    Bytes bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ')
            continue;
        digits.push_back(c);
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::strtoul(digits.c_str(), nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

// The condition is tested before the deadline, so one that already holds returns at once without
// sleeping.
bool WaitUntil(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        platform::Sleep(2);
    }
    return true;
}

}  // namespace tovik::test
