// tovik simulate [--seconds N] [--layer1] OUT.log: N seconds of the simulated line, as a trace log.
#include "cli/Commands.h"

#include "driver/DriverClient.h"
#include "driver/FennTavDriver.h"
#include "driver/SimEvent.h"
#include "driver/TraceRecorder.h"
#include "platform/ByteOrder.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace tovik::cli {
namespace {

constexpr const char kSimulateUsage[] =
    "usage: tovik simulate [--seconds N] [--layer1] OUT.log\n"
    "Runs the simulated adapter's line for N seconds of line time (60 unless told, at most 86400)\n"
    "as fast as it can and records its D-channel and ASCII trace into a trace log, as a capture\n"
    "would. --layer1 records the layer-1 events too (a log that holds them cannot be opened by\n"
    "the program past the first one). The adapter and its line are configured by the registry.\n";

constexpr std::uint32_t kDefaultSeconds = 60;
constexpr std::uint32_t kMostSeconds = 24 * 3600;

int Fail(const CommandIo& io, const char* what, platform::ErrorCode error)
{
    std::fprintf(io.err, "tovik simulate: %s (error %u)\n", what, static_cast<unsigned>(error));
    return kExitFailure;
}

// Reads up to the next message that is not a trace event.
platform::ErrorCode ReadAnswer(const driver::DriverClient& client, std::uint32_t connection,
                               driver::ReadMessage& answer)
{
    for (;;) {
        if (platform::ErrorCode error = client.Read(connection, answer, driver::kRequestTimeoutMs))
            return error;
        if (!tav::IsTraceEvent(answer.Type()))
            return platform::kErrorSuccess;
    }
}

}  // namespace

int RunSimulate(std::span<const std::string_view> args, const CommandIo& io)
{
    std::uint32_t seconds = kDefaultSeconds;
    bool layer1 = false;
    std::string_view output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kSimulateUsage, io.out);
            return kExitSuccess;
        }
        if (arg == "--layer1") {
            layer1 = true;
        } else if (arg == "--seconds") {
            std::string_view value = i + 1 < args.size() ? args[++i] : std::string_view();
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (value.empty() || error != std::errc() || end != value.data() + value.size() || seconds == 0 ||
                seconds > kMostSeconds) {
                std::fprintf(io.err, "tovik simulate: --seconds wants a number from 1 to %u\n%s", kMostSeconds,
                             kSimulateUsage);
                return kExitUsage;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(io.err, "tovik simulate: unknown option '%.*s'\n%s", static_cast<int>(arg.size()), arg.data(),
                         kSimulateUsage);
            return kExitUsage;
        } else if (output.empty()) {
            output = arg;
        } else {
            std::fprintf(io.err, "tovik simulate: one output file only\n%s", kSimulateUsage);
            return kExitUsage;
        }
    }
    if (output.empty()) {
        std::fputs(kSimulateUsage, io.err);
        return kExitUsage;
    }

    // The registry's adapter and line, with the traffic scenario at full speed and no faults.
    driver::DriverConfig config = driver::LoadDriverConfig();
    config.scenario = driver::ScenarioKind::Calls;
    config.replayFile.clear();
    config.speedPercent = 0;
    config.faults = driver::FaultConfig{};
    if (config.adapters.empty())
        config.adapters = driver::DefaultDriverConfig().adapters;
    platform::ErrorCode error = 0;
    driver::InstalledDriver installed = driver::InstallFennTavDriver(config, &error);
    if (!installed.registration.IsValid())
        return Fail(io, "cannot serve the device \\\\.\\FENNTAV", error);

    std::string path(output);
    driver::TraceRecorder recorder;
    if (!recorder.Create(path)) {
        std::fprintf(io.err, "tovik simulate: cannot create %s: %s\n", path.c_str(), std::strerror(errno));
        return kExitFailure;
    }

    driver::DriverClient client;
    std::uint32_t registration = 0;
    std::vector<std::string> names;
    std::uint32_t connection = 0;
    std::uint32_t response = 0;
    driver::ReadMessage answer;
    if ((error = client.Open()))
        return Fail(io, "cannot open the device", error);
    if ((error = client.Register(registration, names)) || names.empty())
        return Fail(io, "registration failed", error);
    if ((error = client.OpenAdapter(names[0], connection, response)) || response != 0)
        return Fail(io, "cannot open the adapter", error ? error : response);
    auto gsmOpen = driver::GsmMessage(tav::kGsmOpen);
    if ((error = client.Write(connection, gsmOpen, tav::kGsmHeaderSize)) ||
        (error = ReadAnswer(client, connection, answer)))
        return Fail(io, "the adapter did not answer the GSM open", error);
    std::uint32_t mask = tav::kTraceMaskDChannel | tav::kTraceMaskAscii | (layer1 ? tav::kTraceMaskLayer1 : 0);
    if ((error = client.Write(connection, driver::TraceControlMessage(mask), tav::kTraceControlHeaderSize)) ||
        (error = ReadAnswer(client, connection, answer)) || answer.Status() != 0)
        return Fail(io, "the adapter did not start its trace", error ? error : answer.Status());

    const std::uint32_t end = seconds * 100;
    for (;;) {
        driver::ReadMessage message;
        if ((error = client.Read(connection, message, driver::kRequestTimeoutMs)))
            return Fail(io, "reading the trace failed", error);
        if (!tav::IsTraceEvent(message.Type()))
            continue;
        if (ReadLe32(message.bytes.data() + driver::kEventOffTime) >= end)
            break;
        if (!recorder.Append(message.bytes, message.dataLength) && recorder.Failed()) {
            std::fprintf(io.err, "tovik simulate: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return kExitFailure;
        }
    }

    client.Write(connection, driver::TraceControlMessage(0), tav::kTraceControlHeaderSize);
    client.Write(connection, driver::GsmMessage(tav::kGsmClose), tav::kGsmHeaderSize);
    client.CloseAdapter(connection, response);
    client.Unregister();
    client.Close();
    if (!recorder.Close()) {
        std::fprintf(io.err, "tovik simulate: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return kExitFailure;
    }
    std::fprintf(io.out, "%llu records, %u seconds of line time, in %s\n",
                 static_cast<unsigned long long>(recorder.RecordCount()), seconds, path.c_str());
    return kExitSuccess;
}

}  // namespace tovik::cli
