// tovik capture / status / stats / config / diag: the adapter document run from a shell, on the
// embedded simulated adapter unless the registry names another driver.

#include "cli/AdapterSession.h"
#include "cli/Commands.h"

#include "connection/ConnectionTexts.h"
#include "connection/StatisticsTexts.h"
#include "driver/FennTavDriver.h"

#include <atomic>
#include <charconv>
#include <limits>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

namespace tovik::cli {
namespace {

constexpr const char kCaptureUsage[] =
    "usage: tovik capture [--count N] [--seconds S] [--ascii] [--layer1] [--save FILE.log | --text FILE.txt]\n"
    "Opens the adapter, switches its D-channel trace on (--ascii and --layer1 add those kinds) and\n"
    "prints every record as it arrives, one row of the trace list each, until N records were shown,\n"
    "S seconds have passed or Ctrl-C is pressed. The capture file trcNNNN.log in the current\n"
    "directory is then saved as a trace log (--save) or a text listing with its extended listing\n"
    "(--text), or deleted. The name decides as in the program's save dialog: a name without an\n"
    "extension gets .txt; --text with a name not ending in .txt or .log saves the trace log, and\n"
    "--save FILE.txt saves the trace log under that name. An existing file is never replaced: the\n"
    "capture is then kept under its own name.\n";
constexpr const char kStatusUsage[] =
    "usage: tovik status\n"
    "Prints the card status: line status, receiving and transmitting signal, and the layer 2 and\n"
    "layer 3 state of both links.\n";
constexpr const char kStatsUsage[] =
    "usage: tovik stats [--watch]\n"
    "Prints the line and link statistics; with --watch again every 5 seconds until Ctrl-C.\n";
constexpr const char kConfigUsage[] =
    "usage: tovik config\n"
    "Prints the adapter's configuration as its setup stored it in the registry.\n";
constexpr const char kDiagUsage[] =
    "usage: tovik diag FILE\n"
    "Writes the diagnostics report (registry configuration and card status) into FILE.\n";

constexpr std::uint32_t kPollMs = 100;
constexpr std::uint32_t kStatsPeriodMs = 5000;

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

// Ctrl-C ends the command's loop instead of the process, for as long as this lives.
class InterruptFlag {
public:
    InterruptFlag()
    {
        g_interrupted = 0;
        m_previous = std::signal(SIGINT, OnInterrupt);
    }
    ~InterruptFlag() { std::signal(SIGINT, m_previous); }
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;
    bool Raised() const { return g_interrupted != 0; }

private:
    void (*m_previous)(int) = SIG_DFL;
};

bool WantsHelp(std::span<const std::string_view> args, const CommandIo& io, const char* usage)
{
    for (std::string_view arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, io.out);
            return true;
        }
    }
    return false;
}

int Usage(const CommandIo& io, std::string_view command, std::string_view problem, const char* usage)
{
    std::fprintf(io.err, "tovik %.*s: %.*s\n%s", static_cast<int>(command.size()), command.data(),
                 static_cast<int>(problem.size()), problem.data(), usage);
    return kExitUsage;
}

bool ParseCount(std::string_view text, std::uint32_t& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value > 0;
}

bool EnsureDriver(const CommandIo& io, std::string_view command)
{
    if (driver::EnsureEmbeddedFennTavDriver())
        return true;
    std::fprintf(io.err, "tovik %.*s: the simulated adapter cannot serve \\\\.\\FENNTAV\n",
                 static_cast<int>(command.size()), command.data());
    return false;
}

void PrintField(const CommandIo& io, std::string_view label, std::string_view value)
{
    std::fprintf(io.out, "%-22.*s %.*s\n", static_cast<int>(label.size()), label.data(), static_cast<int>(value.size()),
                 value.data());
}

}  // namespace

int RunCapture(std::span<const std::string_view> args, const CommandIo& io)
{
    if (WantsHelp(args, io, kCaptureUsage))
        return kExitSuccess;
    std::uint32_t count = 0;
    std::uint32_t seconds = 0;
    bool ascii = false;
    bool layer1 = false;
    std::string savePath;
    bool saveText = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value = i + 1 < args.size() ? args[i + 1] : std::string_view();
        if (arg == "--ascii") {
            ascii = true;
        } else if (arg == "--layer1") {
            layer1 = true;
        } else if (arg == "--count" || arg == "--seconds") {
            if (!ParseCount(value, arg == "--count" ? count : seconds))
                return Usage(io, "capture", std::string(arg) + " wants a positive number", kCaptureUsage);
            ++i;
        } else if (arg == "--save" || arg == "--text") {
            if (value.empty() || !savePath.empty())
                return Usage(io, "capture", "one --save FILE or --text FILE", kCaptureUsage);
            savePath = value;
            saveText = arg == "--text";
            ++i;
        } else {
            return Usage(io, "capture", "unknown argument '" + std::string(arg) + "'", kCaptureUsage);
        }
    }
    if (!EnsureDriver(io, "capture"))
        return kExitFailure;

    CliAdapterUi ui(io);
    if (!savePath.empty())
        ui.SaveCaptureAs(savePath, saveText);
    CliTraceView view(io.out);
    connection::CTovikMonDoc document(ui);
    view.Show(document);
    if (!OpenAdapterDocument(document, io, "capture")) {
        document.Close();
        return kExitFailure;
    }

    document.OnDChannelTrace();
    if (ascii)
        document.OnAsciiTrace();
    if (layer1)
        document.OnLayer1Trace();
    int result = kExitSuccess;
    if (!document.GetTraceBuffer()->IsReaderRunning()) {
        std::fprintf(io.err, "tovik capture: the trace could not be started\n");
        result = kExitFailure;
    }

    InterruptFlag interrupt;
    const auto start = std::chrono::steady_clock::now();
    int shown = 0;
    while (result == kExitSuccess && !interrupt.Raised()) {
        if (count != 0 && static_cast<std::uint32_t>(shown) >= count)
            break;
        if (seconds != 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(seconds))
            break;
        if (!document.IsConnectionOpen()) {
            std::fprintf(io.err, "tovik capture: the connection to the adapter was lost\n");
            result = kExitFailure;
            break;
        }
        const int limit = count != 0 ? static_cast<int>(count) - shown : std::numeric_limits<int>::max();
        shown += view.RunHandOffs(std::chrono::milliseconds(kPollMs), limit);
    }
    // The closing stops the reader, closes the connection and saves or deletes the capture.
    const std::string capture = document.GetCaptureFilePath();
    document.Close();
    // A save that failed has said why and where the capture is kept.
    std::error_code ignored;
    if (!savePath.empty() && !capture.empty() && std::filesystem::exists(capture, ignored))
        result = kExitFailure;
    return result;
}

int RunStatus(std::span<const std::string_view> args, const CommandIo& io)
{
    if (WantsHelp(args, io, kStatusUsage))
        return kExitSuccess;
    if (!args.empty())
        return Usage(io, "status", "no arguments", kStatusUsage);
    if (!EnsureDriver(io, "status"))
        return kExitFailure;
    CliAdapterUi ui(io);
    connection::CTovikMonDoc document(ui);
    if (!OpenAdapterDocument(document, io, "status")) {
        document.Close();
        return kExitFailure;
    }
    std::string t[7];
    std::string failure;
    // As the card status window reads it: both links.
    document.GetCardStatus(failure, 2, connection::CardStatusTexts{&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &t[6]});
    if (!failure.empty())
        ui.ShowMessage(connection::kCardNotRespondingText);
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
    document.Close();
    return failure.empty() ? kExitSuccess : kExitFailure;
}

int RunStats(std::span<const std::string_view> args, const CommandIo& io)
{
    if (WantsHelp(args, io, kStatsUsage))
        return kExitSuccess;
    bool watch = false;
    for (std::string_view arg : args) {
        if (arg != "--watch")
            return Usage(io, "stats", "unknown argument '" + std::string(arg) + "'", kStatsUsage);
        watch = true;
    }
    if (!EnsureDriver(io, "stats"))
        return kExitFailure;
    CliAdapterUi ui(io);
    connection::CTovikMonDoc document(ui);
    if (!OpenAdapterDocument(document, io, "stats")) {
        document.Close();
        return kExitFailure;
    }
    InterruptFlag interrupt;
    int result = kExitSuccess;
    for (bool first = true; !interrupt.Raised(); first = false) {
        if (!first) {
            // One tick of the form's 5 s timer, in short steps so that Ctrl-C is seen.
            const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStatsPeriodMs);
            while (!interrupt.Raised() && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            if (interrupt.Raised())
                break;
            std::fputc('\n', io.out);
        }
        std::string failure;
        bool read = document.GetLineStatistics(failure) && document.GetLinkStatistics(failure, 1) &&
                    (document.GetLinks() != 2 || document.GetLinkStatistics(failure, 2));
        if (!read) {
            if (!failure.empty())
                ui.ShowMessage(failure);
            result = kExitFailure;
            break;
        }
        for (const connection::StatisticsBlock& block : connection::BuildStatisticsTexts(
                 document.GetLineStats(), document.GetLinkStats(1), document.GetLinkStats(2))) {
            std::fprintf(io.out, "%.*s\n", static_cast<int>(block.heading.size()), block.heading.data());
            for (const connection::StatisticsField& field : block.fields)
                PrintField(io, "  " + std::string(field.label), field.text);
        }
        std::fflush(io.out);
        if (!watch)
            break;
    }
    document.Close();
    return result;
}

int RunConfig(std::span<const std::string_view> args, const CommandIo& io)
{
    if (WantsHelp(args, io, kConfigUsage))
        return kExitSuccess;
    if (!args.empty())
        return Usage(io, "config", "no arguments", kConfigUsage);
    if (!EnsureDriver(io, "config"))
        return kExitFailure;
    CliAdapterUi ui(io);
    connection::CTovikMonDoc document(ui);
    if (!OpenAdapterDocument(document, io, "config")) {
        document.Close();
        return kExitFailure;
    }
    const connection::ConfigurationTexts texts = document.GetConfiguration();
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
    document.Close();
    return kExitSuccess;
}

int RunDiag(std::span<const std::string_view> args, const CommandIo& io)
{
    if (WantsHelp(args, io, kDiagUsage))
        return kExitSuccess;
    if (args.size() != 1)
        return Usage(io, "diag", "one output file", kDiagUsage);
    if (!EnsureDriver(io, "diag"))
        return kExitFailure;
    CliAdapterUi ui(io);
    connection::CTovikMonDoc document(ui);
    if (!OpenAdapterDocument(document, io, "diag")) {
        document.Close();
        return kExitFailure;
    }
    bool written = document.WriteDiagnostics(std::string(args[0]));
    document.Close();
    return written ? kExitSuccess : kExitFailure;
}

}  // namespace tovik::cli
