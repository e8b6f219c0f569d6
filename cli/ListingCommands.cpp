// tovik list / decode / export: the text listing and the extended listing of a trace log, on
// standard output or as the pair of files that the program saves.
#include "cli/Arguments.h"
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/FilterOption.h"

#include "platform/MessageHooks.h"
#include "listing/ExtendedListing.h"
#include "listing/ListingFiles.h"
#include "listing/ListingSink.h"
#include "tracefile/RecordReader.h"
#include "listing/TextListing.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <string>
#include <vector>

namespace tovik::cli {
namespace {

constexpr const char kListUsage[] =
    "usage: tovik list [--filter EXPR] FILE.log\n"
    "Writes the text listing of a trace log to standard output: the log's header line, the banner,\n"
    "the column header and one entry per record, as the saved listing (.txt) holds them, but with\n"
    "plain line feeds where the saved file has carriage return and line feed. The whole log is\n"
    "checked first: a log that breaks a rule prints nothing, gives the reason on standard error\n"
    "and exits with 1. --filter EXPR lists only the records that the expression selects (see\n"
    "'tovik records --help').\n";

constexpr const char kDecodeUsage[] =
    "usage: tovik decode [--filter EXPR] FILE.log\n"
    "Writes the extended listing of a trace log to standard output: every record in full, D-channel\n"
    "frames with their LAPD and Q.931 decode, a hex dump and one line per information element, as\n"
    "the saved extended listing (.ext) holds them, but with plain line feeds where the saved file\n"
    "has carriage return and line feed. The whole log is checked first, as the text listing checks\n"
    "it: a log that breaks a rule prints nothing, gives the reason on standard error and exits with\n"
    "1. An entry too large for the listing's entry buffer ends the listing there with a message on\n"
    "standard error; what was listed stands, and the exit status is 0. --filter EXPR lists only the\n"
    "records that the expression selects (see 'tovik records --help').\n";

constexpr const char kExportUsage[] =
    "usage: tovik export FILE.log OUT.txt\n"
    "Writes the text listing OUT.txt and, next to it, the extended listing (OUT.txt with its\n"
    "extension replaced by .ext), both with carriage return and line feed line ends. Files of those\n"
    "names are replaced only by complete listings: FILE.log is read to its end first. FILE.log is\n"
    "never deleted. When the text listing fails, files of those names stay as they were and the exit\n"
    "status is 1; when only the extended listing fails, the new text listing stays, an extended\n"
    "listing of that name stays as it was and the exit status is 1. A truncated extended listing\n"
    "(an entry too large for its buffer) keeps what was listed and exits with 0.\n";

// The operands of a command that takes exactly count of them and no options; none when the
// command ends here (its help, or a usage error), with the exit status.
std::optional<std::vector<std::string>> Operands(std::span<const std::string_view> args, std::size_t count,
                                                 std::string_view who, std::string_view wanted, const char* usage,
                                                 const CommandIo& io, int& status)
{
    const Arguments arguments(args, {}, OperandRule::Allowed);
    if (arguments.WantsHelp()) {
        status = PrintHelp(io, usage);
        return std::nullopt;
    }
    if (arguments.Unexpected()) {
        status = UsageError(io, who, DescribeUnexpected(*arguments.Unexpected()), usage);
        return std::nullopt;
    }
    if (arguments.Operands().size() != count) {
        status = UsageError(io, who, wanted, usage);
        return std::nullopt;
    }
    return std::vector<std::string>(arguments.Operands().begin(), arguments.Operands().end());
}

listing::FilePtr OpenTraceLog(const std::string& path, const CommandIo& io)
{
    listing::FilePtr file = listing::OpenForReading(path);
    if (!file)
        std::fprintf(io.err, "tovik: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return file;
}

// Reads the whole log at once and checks it with the text listing's rules, so that a listing on
// standard output is either whole or not started, and is then made from the same bytes; the
// reason of a failure is shown.
bool ReadWholeTraceLog(std::FILE* file, const std::string& path, tracefile::TraceLogBytes& bytes,
                       tracefile::CheckedTraceLog& log, const CommandIo& io)
{
    if (!bytes.ReadAll(::fileno(file))) {
        std::fprintf(io.err, "tovik: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return tracefile::CheckTraceLog(bytes.Bytes(), tracefile::ReaderKind::TextExport, log);
}

constexpr OptionSpec kListingOptions[] = {kFilterOption};

// The log of list and decode, read and checked whole, and the records --filter selects (all of
// them without it).
struct WholeTraceLog {
    tracefile::TraceLogBytes bytes;
    tracefile::CheckedTraceLog checked;
    listing::RecordSelection selection;
    std::vector<bool> selected;
};

// False after the reason was shown.
bool ReadWholeTraceLog(std::span<const std::string_view> args, std::string_view who, const char* usage,
                       tracefile::ReaderKind kind, const CommandIo& io, int& status, WholeTraceLog& log)
{
    const Arguments arguments(args, kListingOptions, OperandRule::Allowed);
    if (arguments.WantsHelp()) {
        status = PrintHelp(io, usage);
        return false;
    }
    if (arguments.Unexpected()) {
        status = UsageError(io, who, DescribeUnexpected(*arguments.Unexpected()), usage);
        return false;
    }
    if (arguments.Operands().size() != 1) {
        status = UsageError(io, who, "one trace log", usage);
        return false;
    }
    const std::optional<analysis::TraceFilter> filter = FilterFromArguments(arguments, io, who, usage, status);
    if (!filter)
        return false;
    status = kExitFailure;
    const std::string path(arguments.Operands()[0]);
    const listing::FilePtr file = OpenTraceLog(path, io);
    if (!file || !ReadWholeTraceLog(file.get(), path, log.bytes, log.checked, io))
        return false;
    if (!filter->PassesEverything()) {
        // From the bytes that were checked: a pipe is read once, and a growing log is listed as it
        // was when it was read.
        log.selected = SelectRecords(log.bytes.Bytes(), kind, *filter);
        log.selection = [&selected = log.selected](std::size_t position) {
            return position < selected.size() && selected[position];
        };
    }
    status = kExitSuccess;
    return true;
}

// The errno that creating or replacing path would meet for the common reasons (no such directory,
// a directory of that name, no permission); 0 when none of them stands in the way.
int WhyNotCreatable(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? EISDIR : ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
    std::filesystem::path directory = std::filesystem::path(path).parent_path();
    if (directory.empty())
        directory = ".";
    if (::stat(directory.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return ::access(directory.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

listing::LineEnding StandardOutputEnding(const CommandIo& io)
{
    return WritesToTerminal(io) ? listing::LineEnding::Terminal : listing::LineEnding::LineFeed;
}

int WriteFailure(const CommandIo& io)
{
    std::fprintf(io.err, "tovik: cannot write the listing: %s\n", std::strerror(errno));
    return kExitFailure;
}

}  // namespace

int RunList(std::span<const std::string_view> args, const CommandIo& io)
{
    int status = kExitSuccess;
    WholeTraceLog log;
    if (!ReadWholeTraceLog(args, "tovik list", kListUsage, tracefile::ReaderKind::TextExport, io, status, log))
        return status;
    listing::ListingSink sink(io.out, StandardOutputEnding(io), listing::SinkMode::Batched);
    if (!listing::WriteTextListing(log.checked, sink, log.selection))
        return sink.Failed() ? WriteFailure(io) : kExitFailure;
    return sink.Flush() ? kExitSuccess : WriteFailure(io);
}

int RunDecode(std::span<const std::string_view> args, const CommandIo& io)
{
    int status = kExitSuccess;
    WholeTraceLog log;
    if (!ReadWholeTraceLog(args, "tovik decode", kDecodeUsage, tracefile::ReaderKind::ExtendedExport, io, status, log))
        return status;
    listing::ListingSink sink(io.out, StandardOutputEnding(io), listing::SinkMode::Batched);
    const listing::ExtendedOutcome outcome = listing::WriteExtendedListing(log.checked, sink, log.selection);
    if (!sink.Flush())
        return WriteFailure(io);
    return outcome == listing::ExtendedOutcome::Failed ? kExitFailure : kExitSuccess;
}

int RunExport(std::span<const std::string_view> args, const CommandIo& io)
{
    int status = kExitSuccess;
    const auto operands = Operands(args, 2, "tovik export", "a trace log and the listing's name", kExportUsage, io, status);
    if (!operands)
        return status;
    // The export's own messages name the file; these say why it cannot be used.
    if (!OpenTraceLog((*operands)[0], io))
        return kExitFailure;
    if (const int error = WhyNotCreatable((*operands)[1])) {
        std::fprintf(io.err, "tovik: cannot create %s: %s\n", (*operands)[1].c_str(), std::strerror(error));
        return kExitFailure;
    }
    listing::ExtendedOutcome extended = listing::ExtendedOutcome::NotRun;
    const bool listed = listing::ExportTextListing((*operands)[0], (*operands)[1],
                                                   listing::ListingOptions{.deleteInputOnSuccess = false},
                                                   &extended);
    return listed && extended != listing::ExtendedOutcome::Failed ? kExitSuccess : kExitFailure;
}

}  // namespace tovik::cli
