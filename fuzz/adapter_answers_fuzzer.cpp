// Arbitrary driver answers and trace events, as a driver of its own serves them, reach the
// library's monitor thread and the adapter document's requests: whatever lengths and codes they
// claim, nothing reads outside a buffer, nothing crashes, and the document closes cleanly.
//
// The input is a script: for every write the document or the library sends (the GSM open, each
// request), the driver puts the next few messages of the script in front of the standing read.
// A message is a kind byte (a D-channel, ASCII or layer-1 trace event, or an answer), the header
// and data lengths the driver claims (16 bits each) and up to 316 bytes of message.

#include "cli/AdapterSession.h"
#include "fuzz/ScratchDirectory.h"
#include "connection/CTovikMonDoc.h"
#include "platform/ByteOrder.h"
#include "platform/DeviceChannel.h"
#include "platform/MessageHooks.h"
#include "platform/Timeouts.h"
#include "protocol/AdapterName.h"
#include "protocol/TavProtocol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

namespace {

using namespace tovik;

constexpr std::uint32_t kRegistration = 1;
constexpr std::uint32_t kConnection = 1;
constexpr std::uint32_t kTraceEventTypes[] = {0x2080, 0x2081, 0x2082};

struct Message {
    std::uint16_t headerLength = 0;
    std::uint16_t dataLength = 0;
    std::vector<std::uint8_t> bytes;
};

// Splits the input into the answers to each write, in order.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::vector<Message> NextAnswers()
    {
        std::vector<Message> answers;
        if (m_at >= m_size)
            return answers;
        const unsigned count = m_data[m_at++] % 4;
        for (unsigned i = 0; i < count && m_at + 5 <= m_size; ++i) {
            const std::uint8_t kind = m_data[m_at];
            Message message;
            message.headerLength = ReadLe16(m_data + m_at + 1);
            message.dataLength = ReadLe16(m_data + m_at + 3);
            m_at += 5;
            const std::size_t length =
                std::min<std::size_t>({std::size_t{message.headerLength} + message.dataLength,
                                       protocol::kMaxReadMessage, m_size - m_at});
            message.bytes.assign(m_data + m_at, m_data + m_at + length);
            m_at += length;
            // Most messages carry a message type the monitor knows; the rest whatever they hold.
            if (kind % 4 < 3 && message.bytes.size() >= protocol::kMsgOffOpcode + 4)
                WriteLe32(message.bytes.data() + protocol::kMsgOffOpcode, kTraceEventTypes[kind % 4]);
            answers.push_back(std::move(message));
        }
        return answers;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

class ScriptedDriver : public platform::DeviceDriver {
public:
    explicit ScriptedDriver(Script script) : m_script(script) {}

    platform::ErrorCode OpenHandle(platform::DeviceHandleId) override { return platform::kErrorSuccess; }

    void Control(const std::shared_ptr<platform::DeviceRequest>& request) override
    {
        std::lock_guard lock(m_mutex);
        std::span<std::uint8_t> block = request->Buffer();
        if (block.size() < protocol::kRequestSize) {
            request->Complete(platform::kErrorInvalidParameter, 0);
            return;
        }
        switch (ReadLe32(block.data() + protocol::kReqOffOperation)) {
        case protocol::kOpRegister:
            WriteLe32(block.data() + protocol::kReqOffRegistration, kRegistration);
            WriteLe32(block.data() + protocol::kRegisterOffAdapterCount, 1);
            protocol::WriteNameSlot("Fuzz Adapter 1", block.subspan(protocol::kRegisterOffNames, protocol::kNameSlotSize));
            request->Complete(platform::kErrorSuccess, protocol::kRequestSize);
            return;
        case protocol::kOpOpen:
            WriteLe32(block.data() + protocol::kOpenOffConnection, kConnection);
            WriteLe32(block.data() + protocol::kOpenOffResponse, 0);
            request->Complete(platform::kErrorSuccess, protocol::kRequestSize);
            return;
        case protocol::kOpRead:
            if (m_closed) {
                request->Complete(platform::kErrorOperationAborted, 0);
                return;
            }
            m_read = request;
            Deliver();
            return;
        case protocol::kOpWrite:
            for (Message& message : m_script.NextAnswers())
                m_queue.push_back(std::move(message));
            request->Complete(platform::kErrorSuccess, protocol::kRequestSize);
            Deliver();
            return;
        case protocol::kOpClose:
        case protocol::kOpUnregister:
            m_closed = true;
            if (m_read)
                std::exchange(m_read, nullptr)->Complete(platform::kErrorOperationAborted, 0);
            WriteLe32(block.data() + protocol::kCloseOffResponse, 0);
            request->Complete(platform::kErrorSuccess, protocol::kRequestSize);
            return;
        default: request->Complete(platform::kErrorInvalidFunction, 0); return;
        }
    }

    void Cancelled(const std::shared_ptr<platform::DeviceRequest>& request) override
    {
        std::lock_guard lock(m_mutex);
        if (m_read == request)
            m_read.reset();
    }

    void CloseHandle(platform::DeviceHandleId) override
    {
        std::lock_guard lock(m_mutex);
        m_read.reset();
    }

private:
    // Completes the standing read with the next message, if there are both.
    void Deliver()
    {
        if (!m_read || m_queue.empty())
            return;
        std::uint8_t* block = m_read->Buffer().data();
        const Message& message = m_queue.front();
        WriteLe16(block + protocol::kReadOffHeaderLength, message.headerLength);
        WriteLe16(block + protocol::kReadOffDataLength, message.dataLength);
        std::memcpy(block + protocol::kReadOffMessage, message.bytes.data(), message.bytes.size());
        std::exchange(m_read, nullptr)->Complete(platform::kErrorSuccess, protocol::kRequestSize);
        m_queue.pop_front();
    }

    std::mutex m_mutex;
    Script m_script;
    std::deque<Message> m_queue;
    std::shared_ptr<platform::DeviceRequest> m_read;
    bool m_closed = false;
};

struct Quiet {
    Quiet()
    {
        platform::MessageHooks hooks;
        hooks.showMessage = [](std::string_view) {};
        hooks.askYesNo = [](std::string_view) { return false; };
        hooks.beep = [](unsigned, unsigned) {};
        platform::InstallMessageHooks(std::move(hooks));
        // An unanswered request waits 10 ms instead of 10 s.
        platform::SetTimeoutScaleForTest(0.001);
        captureDirectory = fuzz::ScratchDirectory("adapter-fuzz");
        null = std::fopen("/dev/null", "w");
    }
    std::string captureDirectory;
    std::FILE* null = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Quiet quiet;
    auto driver = std::make_shared<ScriptedDriver>(Script(data, size));
    platform::DeviceRegistration registration = platform::RegisterDevice(protocol::kDeviceShortName, driver);
    if (!registration.IsValid())
        return 0;
    {
        const cli::CommandIo io{quiet.null, quiet.null};
        cli::CliAdapterUi ui(io);
        connection::CTovikMonDoc document(ui);
        document.SetCaptureDirectory(quiet.captureDirectory);
        std::string failure;
        if (document.OpenAdapter(failure)) {
            std::string texts[7];
            document.GetCardStatus(failure, 2,
                                   connection::CardStatusTexts{&texts[0], &texts[1], &texts[2], &texts[3], &texts[4],
                                                               &texts[5], &texts[6]});
            document.GetLineStatistics(failure);
            document.GetLinkStatistics(failure, 1);
            document.GetLinkStatistics(failure, 2);
            document.ZeroLineStatistics(failure);
            document.ZeroLinkStatistics(failure, 1);
            document.EnableTrace(failure);
            document.DisableTrace(failure);
        }
        document.Close();
    }
    return 0;
}
