// tovik simulate [--seconds N] [--layer1] OUT.log: N seconds of the simulated line, as a trace log.
#include "cli/Arguments.h"
#include "cli/Commands.h"

#include "driver/DriverClient.h"
#include "driver/DriverConfig.h"
#include "driver/FennTavDriver.h"
#include "driver/SimEvent.h"
#include "driver/TraceRecorder.h"
#include "platform/FieldReader.h"
#include "protocol/ManagementMessages.h"
#include "tracefile/TraceFormat.h"
#include "listing/ListingFiles.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <optional>
#include <string>

namespace tovik::cli {
namespace {

constexpr const char kSimulateUsage[] =
    "usage: tovik simulate [--seconds N] [--layer1] [--scenario NAME] [--start YYYY-MM-DDTHH:MM:SS] OUT.log\n"
    "Runs the simulated adapter's line for N seconds of line time (60 unless told, at most 86400)\n"
    "as fast as it can and records its D-channel and ASCII trace into a trace log, as a capture\n"
    "would; --layer1 records the layer-1 events too. The adapter and its line are configured by\n"
    "the registry. An existing OUT.log is replaced only once the new log is complete.\n"
    "--scenario chooses the line's traffic: Calls (unless told; a line in service for hours, its\n"
    "calls both ways), BringUp (the same from the line's activation on), Idle, LineDown or\n"
    "Troubled (one fixed script of failing calls and link faults). --start stamps the log as if it\n"
    "had been recorded from that moment instead of now, so that one seed and one start give the\n"
    "same file.\n";

constexpr std::uint32_t kDefaultSeconds = 60;
// Also bounds the arithmetic in RunSimulate: 86400 seconds are 8640000 hundredths, well within 32
// bits.
constexpr std::uint32_t kMostSeconds = 24 * 3600;

// Takes the error code of a driver call, where WriteFailure uses errno. It returns the exit status
// so that a caller can report and leave in one statement.
int Fail(const CommandIo& io, const char* what, platform::ErrorCode error)
{
    std::fprintf(io.err, "tovik simulate: %s (error %u)\n", what, static_cast<unsigned>(error));
    return kExitFailure;
}

// Reads up to the next message that is not a trace event.
platform::ErrorCode ReadAnswer(const driver::DriverClient& client, std::uint32_t connection,
                               driver::ReadMessage& answer)
{
    // Once the trace is on, events can arrive ahead of an answer; they are dropped here. The
    // timeout applies to each read, not to the whole wait, and the answer's status is left to the
    // caller.
    for (;;) {
        if (platform::ErrorCode error = client.Read(connection, answer, protocol::kDriverTimeoutMs))
            return error;
        if (!tracefile::IsTraceEvent(answer.Type()))
            return platform::kErrorSuccess;
    }
}

// The second value marks the options that take a value, read with Values; --layer1 is a flag, read
// with Has.
constexpr OptionSpec kSimulateOptions[] = {{"--seconds", true}, {"--layer1"}, {"--scenario", true}, {"--start", true}};

struct SimulateOptions {
    std::uint32_t seconds = kDefaultSeconds;
    bool layer1 = false;
    driver::ScenarioKind scenario = driver::ScenarioKind::Calls;
    // Stays empty unless --start is given; RunSimulate then passes the recorder a null pointer.
    std::optional<std::tm> start;
    std::string output;
};

// "YYYY-MM-DDTHH:MM:SS" as a local time; none for anything else.
std::optional<std::tm> ParseStart(std::string_view text)
{
    const std::string value(text);
    std::tm start{};
    // Catches anything after the seconds: "2026-12-18T09:00:00" fills six fields, while a further
    // "Z" would fill tail as the seventh and be refused.
    char tail = 0;
    if (std::sscanf(value.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &start.tm_year, &start.tm_mon, &start.tm_mday,
                    &start.tm_hour, &start.tm_min, &start.tm_sec, &tail) != 6)
        return std::nullopt;
    // The ranges are those of the written date, so they must be checked before the shift to the
    // bases of std::tm.
    if (start.tm_year < 1970 || start.tm_mon < 1 || start.tm_mon > 12 || start.tm_mday < 1 || start.tm_mday > 31 ||
        start.tm_hour > 23 || start.tm_min > 59 || start.tm_sec > 59)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0: 2026-12 becomes 126 and 11.
    start.tm_year -= 1900;
    start.tm_mon -= 1;
    return start;
}

int SimulateUsageError(const CommandIo& io, std::string_view problem)
{
    return UsageError(io, "tovik simulate", problem, kSimulateUsage);
}

// The options of tovik simulate, or the exit status of a usage error.
std::optional<int> ReadSimulateOptions(const Arguments& arguments, const CommandIo& io, SimulateOptions& options)
{
    if (arguments.Unexpected())
        return SimulateUsageError(io, "unknown option '" + std::string(*arguments.Unexpected()) + "'");
    // A repeated option is checked each time and the last value wins: "--seconds 5 --seconds 9"
    // runs 9 seconds, but a bad value anywhere is an error. --scenario and --start work the same
    // way.
    for (std::string_view value : arguments.Values("--seconds")) {
        const auto seconds = ParseNumber(value, 1, kMostSeconds);
        if (!seconds)
            return SimulateUsageError(io, "--seconds wants a number from 1 to " + std::to_string(kMostSeconds));
        options.seconds = *seconds;
    }
    options.layer1 = arguments.Has("--layer1");
    for (std::string_view value : arguments.Values("--scenario")) {
        const auto scenario = driver::ScenarioByName(value);
        if (!scenario)
            return SimulateUsageError(io, "--scenario wants " + driver::KnownScenarioNames());
        options.scenario = *scenario;
    }
    for (std::string_view value : arguments.Values("--start")) {
        options.start = ParseStart(value);
        if (!options.start)
            return SimulateUsageError(io, "--start wants a local time such as 2026-12-18T09:00:00");
    }
    if (arguments.Operands().size() > 1)
        return SimulateUsageError(io, "one output file only");
    if (arguments.Operands().empty())
        return SimulateUsageError(io, {});
    options.output = arguments.Operands()[0];
    // No status means the options are complete and the run can go on.
    return std::nullopt;
}

// The registry's adapter and line, with the chosen traffic scenario at full speed and no faults.
driver::DriverConfig SimulatedLineConfig(driver::ScenarioKind scenario)
{
    // The registry's settings come first and the fixed ones overwrite them, so a replay file,
    // speed or faults configured there do not affect the run.
    driver::DriverConfig config = driver::LoadDriverConfig();
    config.scenario = scenario;
    config.replayFile.clear();
    config.speedPercent = 0;
    config.faults = driver::FaultConfig{};
    // TracedAdapter::Open needs at least one adapter name, so an empty registry list falls back to
    // the default adapters.
    if (config.adapters.empty())
        config.adapters = driver::DefaultDriverConfig().adapters;
    return config;
}

// Reads errno, so it must be called directly after the call that failed, before anything else can
// change it.
int WriteFailure(const CommandIo& io, const char* what, const std::string& path)
{
    std::fprintf(io.err, "tovik simulate: cannot %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return kExitFailure;
}

// The first adapter of the driver, opened straight through the device, with its trace switched
// on: the D channel and ASCII, and layer 1 when asked.
class TracedAdapter {
public:
    // 0, or the exit status after the failure was printed.
    int Open(const CommandIo& io, bool layer1);
    // Appends the trace events up to line time end (hundredths of a second); 0 or the exit status.
    int Record(const CommandIo& io, driver::TraceRecorder& recorder, std::uint32_t end, const std::string& path);
    // Switches the trace off and lets the adapter and the device go.
    void Close();

private:
    driver::DriverClient m_client;
    // Filled in by OpenAdapter; the later reads, writes and the closing all name the connection by
    // it.
    std::uint32_t m_connection = 0;
};

// Each step needs the one before: device, registration, adapter, GSM open, trace control. A call
// can fail by its own error code or succeed and carry a refusal in the response or status, so the
// message shows whichever is not zero: error 0 with response 5 prints 5.
int TracedAdapter::Open(const CommandIo& io, bool layer1)
{
    std::uint32_t registration = 0;
    std::vector<std::string> names;
    std::uint32_t response = 0;
    driver::ReadMessage answer;
    platform::ErrorCode error = 0;
    if ((error = m_client.Open()))
        return Fail(io, "cannot open the device", error);
    // An empty name list counts as a failure because names[0] is used next.
    if ((error = m_client.Register(registration, names)) || names.empty())
        return Fail(io, "registration failed", error);
    if ((error = m_client.OpenAdapter(names[0], m_connection, response)) || response != 0)
        return Fail(io, "cannot open the adapter", error ? error : response);
    auto gsmOpen = protocol::BuildGsmOpenMessage();
    // The answer must be taken here even though its status is not looked at; left unread, it would
    // pass for the answer to the trace control message below.
    if ((error = m_client.Write(m_connection, gsmOpen, protocol::kGsmHeaderSize)) ||
        (error = ReadAnswer(m_client, m_connection, answer)))
        return Fail(io, "the adapter did not answer the GSM open", error);
    const std::uint32_t mask =
        protocol::kTraceMaskDChannel | protocol::kTraceMaskAscii | (layer1 ? protocol::kTraceMaskLayer1 : 0);
    // The order of the tests matters: the answer's status is read only after both the write and
    // the read have succeeded.
    if ((error = m_client.Write(m_connection, protocol::BuildTraceControlMessage(mask), protocol::kTraceControlHeaderSize)) ||
        (error = ReadAnswer(m_client, m_connection, answer)) || answer.Status() != 0)
        return Fail(io, "the adapter did not start its trace", error ? error : answer.Status());
    return 0;
}

int TracedAdapter::Record(const CommandIo& io, driver::TraceRecorder& recorder, std::uint32_t end,
                          const std::string& path)
{
    for (;;) {
        driver::ReadMessage message;
        if (platform::ErrorCode error = m_client.Read(m_connection, message, protocol::kDriverTimeoutMs))
            return Fail(io, "reading the trace failed", error);
        if (!tracefile::IsTraceEvent(message.Type()))
            continue;
        // The end is exclusive: 60 seconds give 6000, so an event at 5999 is recorded and the
        // first at 6000 or later stops the loop unrecorded. An event too short to hold a time
        // counts as time 0 and is passed on to the recorder.
        if (FieldReader(message.bytes).Le32(driver::kEventOffTime).value_or(0) >= end)
            return 0;
        // Append can turn an event down without a write error; only Failed() tells the two apart
        // and ends the run.
        if (!recorder.Append(message.bytes, message.dataLength) && recorder.Failed())
            return WriteFailure(io, "write", path);
    }
}

// Undoes Open in reverse order: trace, GSM, adapter, registration, device. A trace mask of 0
// selects no events. The results are ignored, as the events wanted have been recorded by then.
void TracedAdapter::Close()
{
    std::uint32_t response = 0;
    m_client.Write(m_connection, protocol::BuildTraceControlMessage(0), protocol::kTraceControlHeaderSize);
    m_client.Write(m_connection, protocol::BuildGsmMessage(protocol::kGsmClose), protocol::kGsmHeaderSize);
    m_client.CloseAdapter(m_connection, response);
    m_client.Unregister();
    m_client.Close();
}

}  // namespace

int RunSimulate(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kSimulateOptions, OperandRule::Allowed);
    if (arguments.WantsHelp())
        return PrintHelp(io, kSimulateUsage);
    SimulateOptions options;
    if (const std::optional<int> usage = ReadSimulateOptions(arguments, io, options))
        return *usage;

    platform::ErrorCode error = 0;
    // The installed driver serves the device that TracedAdapter opens, so it has to exist first
    // and last through the run. Declared before the adapter, it is also destroyed after it.
    driver::InstalledDriver installed = driver::InstallFennTavDriver(SimulatedLineConfig(options.scenario), &error);
    if (!installed.registration.IsValid())
        return Fail(io, "cannot serve the device \\\\.\\FENNTAV", error);
    // The log replaces a file of its name only once it is complete.
    listing::ReplacementFile replacement(options.output);
    // Writes to the replacement's own path, so a file already at options.output stays as it is
    // until Commit.
    driver::TraceRecorder recorder;
    if (!recorder.Create(replacement.WritePath(), options.start ? &*options.start : nullptr))
        return WriteFailure(io, "create", options.output);

    TracedAdapter adapter;
    if (int failed = adapter.Open(io, options.layer1))
        return failed;
    // Line time is counted in hundredths of a second, hence the factor 100.
    if (int failed = adapter.Record(io, recorder, options.seconds * 100, options.output))
        return failed;
    adapter.Close();
    // The recorder must be closed before Commit, since a write error may show only at closing. The
    // failure is printed before Discard, which could change errno.
    if (!recorder.Close()) {
        const int status = WriteFailure(io, "write", options.output);
        replacement.Discard();
        return status;
    }
    if (!replacement.Commit())
        return WriteFailure(io, "write", options.output);
    std::fprintf(io.out, "%llu records, %u seconds of line time, in %s\n",
                 static_cast<unsigned long long>(recorder.RecordCount()), options.seconds, options.output.c_str());
    return kExitSuccess;
}

}  // namespace tovik::cli
