// tovik capture / status / stats / config / diag: the adapter document run from a shell, on the
// embedded simulated adapter unless the registry names another driver.

#include "cli/AdapterSession.h"
#include "cli/Arguments.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"

#include "connection/ConnectionTexts.h"
#include "connection/StatisticsTexts.h"
#include "protocol/TavProtocol.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <chrono>
#include <optional>
#include <filesystem>
#include <thread>

namespace tovik::cli {
namespace {

constexpr const char kCaptureUsage[] =
    "usage: tovik capture [--count N] [--seconds S] [--ascii] [--layer1] [--save FILE.log | --text FILE.txt]\n"
    "Opens the adapter, switches its D-channel trace on (--ascii and --layer1 add those kinds) and\n"
    "prints every record as it arrives, one row of the trace list each (under a heading of the\n"
    "column names on a terminal), until N records were shown, S seconds have passed, or Ctrl-C,\n"
    "SIGTERM or SIGHUP comes, or standard output is closed. The trace is then stopped and the\n"
    "capture file trcNNNN.log in the current directory saved or deleted; the saved capture holds\n"
    "every record the adapter sent until the trace stopped, also those beyond the N shown.\n"
    "--save FILE writes it as a trace log under exactly that name (.log added to a name without an\n"
    "extension); --text FILE as the text listing under that name (.txt added to a name without an\n"
    "extension) with the extended listing beside it (the extension replaced by .ext); without\n"
    "either it is deleted. An existing trace log is never replaced: the capture is then kept\n"
    "under its own name and the exit status is 1, as it is for any failure shown.\n";
constexpr const char kStatusUsage[] =
    "usage: tovik status\n"
    "Prints the card status: line status, receiving and transmitting signal, and the layer 2 and\n"
    "layer 3 state of both links.\n";
constexpr const char kStatsUsage[] =
    "usage: tovik stats [--reset] [--watch]\n"
    "Prints the line and link statistics; with --watch again every 5 seconds until Ctrl-C.\n"
    "--reset zeroes them first, as the statistics window does when it opens.\n";
constexpr const char kConfigUsage[] =
    "usage: tovik config\n"
    "Prints the adapter's configuration as its setup stored it in the registry.\n";
constexpr const char kDiagUsage[] =
    "usage: tovik diag FILE\n"
    "Writes the diagnostics report (registry configuration and card status) into FILE.\n";

constexpr std::uint32_t kPollMs = 100;
constexpr std::uint32_t kStatsPeriodMs = 5000;

void PrintField(const CommandIo& io, std::string_view label, std::string_view value)
{
    std::fprintf(io.out, "%-22.*s %.*s\n", static_cast<int>(label.size()), label.data(), static_cast<int>(value.size()),
                 value.data());
}

struct CaptureOptions {
    std::uint32_t count = 0;    // 0: no limit
    std::uint32_t seconds = 0;  // 0: no limit
    bool ascii = false;
    bool layer1 = false;
    std::string savePath;
    bool saveText = false;
};

constexpr std::uint32_t kLargestNumber = std::numeric_limits<std::uint32_t>::max();
constexpr OptionSpec kCaptureOptions[] = {
    {"--count", true}, {"--seconds", true}, {"--ascii"}, {"--layer1"}, {"--save", true}, {"--text", true},
};
constexpr OptionSpec kStatsOptions[] = {{"--watch"}, {"--reset"}};

// For a command without arguments: the exit status when its help was asked for or it was given
// any; none when it goes on.
std::optional<int> RefuseArguments(std::span<const std::string_view> args, const CommandIo& io, std::string_view who,
                                   const char* usage)
{
    const Arguments arguments(args, {}, OperandRule::None);
    if (arguments.WantsHelp())
        return PrintHelp(io, usage);
    if (arguments.Unexpected())
        return UsageError(io, who, DescribeUnexpected(*arguments.Unexpected()) + " (it takes no arguments)", usage);
    return std::nullopt;
}

int CaptureUsageError(const CommandIo& io, std::string_view problem)
{
    return UsageError(io, "tovik capture", problem, kCaptureUsage);
}

// The options of tovik capture, or the exit status of a usage error.
std::optional<int> ReadCaptureOptions(const Arguments& arguments, const CommandIo& io, CaptureOptions& options)
{
    if (arguments.Unexpected())
        return CaptureUsageError(io, DescribeUnexpected(*arguments.Unexpected()));
    for (const Arguments::Given& given : arguments.Options()) {
        if (given.name == "--ascii") {
            options.ascii = true;
        } else if (given.name == "--layer1") {
            options.layer1 = true;
        } else if (given.name == "--count" || given.name == "--seconds") {
            const auto number = ParseNumber(given.value, 1, kLargestNumber);
            if (!number)
                return CaptureUsageError(io, std::string(given.name) + " wants a positive number");
            (given.name == "--count" ? options.count : options.seconds) = *number;
        } else {  // --save or --text
            if (given.value.empty())
                return CaptureUsageError(io, std::string(given.name) + " wants a file name");
            if (!options.savePath.empty())
                return CaptureUsageError(io, "one --save FILE or --text FILE");
            options.savePath = given.value;
            options.saveText = given.name == "--text";
        }
    }
    return std::nullopt;
}

// The D-channel trace, and the kinds asked for beside it, all switched on in one change (at full
// speed the line would run on between two); false after saying so.
bool StartTrace(AdapterSession& session, const CaptureOptions& options)
{
    connection::CTovikMonDoc& document = session.Document();
    document.SetTraceKinds(protocol::kTraceMaskDChannel | (options.ascii ? protocol::kTraceMaskAscii : 0) |
                           (options.layer1 ? protocol::kTraceMaskLayer1 : 0));
    if (document.GetTraceBuffer()->IsReaderRunning())
        return true;
    session.Complain("the trace could not be started");
    return false;
}

// Prints the records as they come until the count or the time is reached, a stop signal comes
// or standard output is closed.
int ShowRecords(AdapterSession& session, CliTraceView& view, const CaptureOptions& options)
{
    const auto start = std::chrono::steady_clock::now();
    int shown = 0;
    while (!session.Interrupted() && !view.OutputFailed()) {
        if (options.count != 0 && static_cast<std::uint32_t>(shown) >= options.count)
            break;
        if (options.seconds != 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(options.seconds))
            break;
        if (!session.Document().IsConnectionOpen() || session.Document().IsConnectionLost()) {
            session.Complain(connection::kConnectionLostText);
            return kExitFailure;
        }
        // A capture file that takes no more records (a full disk) ends the capture; the end says so.
        if (session.Document().GetRecordsLost() != 0)
            return kExitFailure;
        const std::uint64_t left = options.count != 0 ? options.count - static_cast<std::uint32_t>(shown)
                                                      : std::numeric_limits<std::uint64_t>::max();
        const int limit = static_cast<int>(std::min<std::uint64_t>(left, std::numeric_limits<int>::max()));
        shown += view.RunHandOffs(std::chrono::milliseconds(kPollMs), limit);
    }
    return view.OutputFailed() ? kExitFailure : kExitSuccess;
}

// The closing stops the reader, closes the connection and saves or deletes the capture; a capture
// still there after a save was asked for was not saved (the save has said why and where it is).
int CloseCapture(AdapterSession& session, const CaptureOptions& options, int result)
{
    const std::string capture = session.Document().GetCaptureFilePath();
    result = session.End(result);
    std::error_code ignored;
    if (!options.savePath.empty() && !capture.empty() && std::filesystem::exists(capture, ignored))
        return kExitFailure;
    return result;
}

// The three card status lines of the line and the two of each link.
void PrintCardStatus(const CommandIo& io, const std::string (&t)[7])
{
    std::fputs("Line\n", io.out);
    PrintField(io, "  Status:", t[0]);
    PrintField(io, "  Receiving Signal:", t[1]);
    PrintField(io, "  Transmitting Signal:", t[2]);
    std::fputs("Link 1\n", io.out);
    PrintField(io, "  Layer 2 State:", t[3]);
    PrintField(io, "  Layer 3 State:", t[4]);
    std::fputs("Link 2\n", io.out);
    PrintField(io, "  Layer 2 State:", t[5]);
    PrintField(io, "  Layer 3 State:", t[6]);
}

// Reads the statistics (link 2 only with two links) and prints them; false after showing why not.
bool PrintStatistics(AdapterSession& session, const CommandIo& io)
{
    connection::CTovikMonDoc& document = session.Document();
    std::string failure;
    const bool read = document.GetLineStatistics(failure) && document.GetLinkStatistics(failure, 1) &&
                      (document.GetLinks() != 2 || document.GetLinkStatistics(failure, 2));
    if (!read) {
        if (!failure.empty())
            session.Ui().ShowMessage(failure);
        return false;
    }
    for (const connection::StatisticsBlock& block : connection::BuildStatisticsTexts(
             document.GetLineStats(), document.GetLinkStats(1), document.GetLinkStats(2))) {
        std::fprintf(io.out, "%.*s\n", static_cast<int>(block.heading.size()), block.heading.data());
        for (const connection::StatisticsField& field : block.fields)
            PrintField(io, "  " + std::string(field.label), field.text);
    }
    std::fflush(io.out);
    return true;
}

// One tick of the form's 5 s timer, in short steps so that a stop signal is seen; false then.
bool WaitForNextTick(const AdapterSession& session)
{
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStatsPeriodMs);
    while (!session.Interrupted() && std::chrono::steady_clock::now() < due)
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    return !session.Interrupted();
}

// Zeroes the line statistics and those of each link, as the statistics form does when it opens;
// false after showing why not.
bool ZeroStatistics(AdapterSession& session)
{
    connection::CTovikMonDoc& document = session.Document();
    std::string failure;
    const bool zeroed = document.ZeroLineStatistics(failure) && document.ZeroLinkStatistics(failure, 1) &&
                        (document.GetLinks() != 2 || document.ZeroLinkStatistics(failure, 2));
    if (!zeroed && !failure.empty())
        session.Ui().ShowMessage(failure);
    return zeroed;
}

void PrintConfiguration(const CommandIo& io, const connection::ConfigurationTexts& texts)
{
    PrintField(io, "Switch Type:", texts.switchType);
    // As the configuration page: terminal management only for an AT&T switch.
    if (texts.switchType.find(connection::kAttMarker) != std::string::npos)
        PrintField(io, "Terminal Mgmt:", texts.termMgmt);
    std::fputs("Link1 ISDN Configuration\n", io.out);
    PrintField(io, "  Telephone:", texts.phone1);
    PrintField(io, "  SPID:", texts.spid1);
    std::fputs("Link 2 ISDN Configuration\n", io.out);
    PrintField(io, "  Telephone:", texts.phone2);
    PrintField(io, "  SPID:", texts.spid2);
}

}  // namespace

int RunCapture(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kCaptureOptions, OperandRule::None);
    if (arguments.WantsHelp())
        return PrintHelp(io, kCaptureUsage);
    CaptureOptions options;
    if (const std::optional<int> usage = ReadCaptureOptions(arguments, io, options))
        return *usage;

    CliTraceView view(io.out, WritesToTerminal(io));
    AdapterSession session(io, "capture", AdapterSession::Capture::Wanted);
    if (!options.savePath.empty())
        session.Ui().SaveCaptureAs(options.savePath, options.saveText);
    session.ShowTraceView(view);
    if (!session.Open())
        return session.End(kExitFailure);
    const int result = StartTrace(session, options) ? ShowRecords(session, view, options) : kExitFailure;
    return CloseCapture(session, options, result);
}

int RunStatus(std::span<const std::string_view> args, const CommandIo& io)
{
    if (const std::optional<int> ended = RefuseArguments(args, io, "tovik status", kStatusUsage))
        return *ended;
    AdapterSession session(io, "status");
    if (!session.Open())
        return session.End(kExitFailure);
    std::string t[7];
    std::string failure;
    // As the card status window reads it: both links.
    session.Document().GetCardStatus(failure, 2,
                                     connection::CardStatusTexts{&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]});
    // A request that was refused or not answered has been shown already; one that says no is.
    if (!failure.empty())
        session.Ui().ShowMessage(connection::kCardNotRespondingText);
    PrintCardStatus(io, t);
    return session.End(failure.empty() ? kExitSuccess : kExitFailure);
}

int RunStats(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kStatsOptions, OperandRule::None);
    if (arguments.WantsHelp())
        return PrintHelp(io, kStatsUsage);
    if (arguments.Unexpected())
        return UsageError(io, "tovik stats", DescribeUnexpected(*arguments.Unexpected()), kStatsUsage);
    const bool watch = arguments.Has("--watch");
    AdapterSession session(io, "stats");
    if (!session.Open())
        return session.End(kExitFailure);
    if (arguments.Has("--reset") && !ZeroStatistics(session))
        return session.End(kExitFailure);
    for (bool first = true; !session.Interrupted(); first = false) {
        if (!first) {
            if (!WaitForNextTick(session))
                break;
            std::fputc('\n', io.out);
        }
        if (!PrintStatistics(session, io))
            return session.End(kExitFailure);
        if (!watch)
            break;
    }
    return session.End(kExitSuccess);
}

int RunConfig(std::span<const std::string_view> args, const CommandIo& io)
{
    if (const std::optional<int> ended = RefuseArguments(args, io, "tovik config", kConfigUsage))
        return *ended;
    AdapterSession session(io, "config");
    if (!session.Open())
        return session.End(kExitFailure);
    PrintConfiguration(io, session.Document().GetConfiguration());
    return session.End(kExitSuccess);
}

int RunDiag(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, {}, OperandRule::Allowed);
    if (arguments.WantsHelp())
        return PrintHelp(io, kDiagUsage);
    if (arguments.Unexpected())
        return UsageError(io, "tovik diag", DescribeUnexpected(*arguments.Unexpected()), kDiagUsage);
    if (arguments.Operands().size() != 1)
        return UsageError(io, "tovik diag",
                          arguments.Operands().empty() ? "the report's file name is missing" : "one report file only",
                          kDiagUsage);
    AdapterSession session(io, "diag");
    if (!session.Open())
        return session.End(kExitFailure);
    const bool written = session.Document().WriteDiagnostics(std::string(arguments.Operands()[0]));
    return session.End(written ? kExitSuccess : kExitFailure);
}

}  // namespace tovik::cli
