// tovik pcap FILE.log OUT.pcap and tovik import [--side te|nt] IN.pcap OUT.log: trace logs to
// captures that Wireshark reads, and LAPD captures back to trace logs.
#include "cli/Arguments.h"
#include "cli/Commands.h"

#include "interop/PcapExport.h"
#include "interop/PcapImport.h"

#include <optional>
#include <string>

namespace tovik::cli {
namespace {

constexpr const char kPcapUsage[] =
    "usage: tovik pcap FILE.log OUT.pcap\n"
    "Writes the D-channel records of a trace log as a pcap capture that Wireshark and tshark read\n"
    "(link-layer type LINUX_LAPD, 177): one packet per frame, whose pseudo-header names the side\n"
    "that sent it (the adapter is the user side), stamped with the record's time of day on the\n"
    "date of the log's header line (a time earlier than the one before by more than half a day is\n"
    "on the next day). ASCII, hex, layer-1 and other records are no packets; the command counts\n"
    "what it left out. A log that breaks a record rule gives no capture, its reason on standard\n"
    "error and the exit status 1. The capture is written beside OUT.pcap and renamed when whole.\n";

constexpr const char kImportUsage[] =
    "usage: tovik import [--side te|nt] IN.pcap OUT.log\n"
    "Writes the frames of a pcap or pcapng capture of LAPD frames as a trace log. Link-layer types\n"
    "LINUX_LAPD (177), whose pseudo-header names the sending side, and LAPD (203) are read. A LAPD\n"
    "capture does not name the side (nor does libpcap report pcapng direction flags): its frames\n"
    "are taken as sent by --side, te (the adapter, on the user side; the default) or nt. Records\n"
    "are numbered from 1 and stamped with the packet's local time of day; the log's header line is\n"
    "dated by the first packet. A packet that cannot be a record (a frame longer than 280 octets,\n"
    "a packet cut short by the capture) is left out with its number on standard error and the rest\n"
    "is imported; the exit status is then 1, as when the capture ends inside a packet. The log is\n"
    "written beside OUT.log and renamed when whole.\n";

// The true makes the parser take the next argument as the side; otherwise "nt" would be counted as
// an operand.
constexpr OptionSpec kImportOptions[] = {{"--side", true}};

// The two operands of a command, or the exit status of a usage error.
std::optional<int> TwoOperands(const Arguments& arguments, const CommandIo& io, std::string_view who,
                               const char* usage, std::string& first, std::string& second)
{
    // Tested before the count, so "tovik pcap --fast a.log" is told about --fast and not just
    // shown the usage. Both callers allow operands, so what is unexpected here is an option.
    if (arguments.Unexpected())
        return UsageError(io, who, "unknown option '" + std::string(*arguments.Unexpected()) + "'", usage);
    // The empty problem prints the usage alone, without a "WHO:" line.
    if (arguments.Operands().size() != 2)
        return UsageError(io, who, {}, usage);
    // Copied into strings because the callers need c_str() for their messages. On a usage error
    // first and second stay as they were.
    first = arguments.Operands()[0];
    second = arguments.Operands()[1];
    // No value means that the command goes on; a value is the status it must return at once.
    return std::nullopt;
}

void PrintExportSummary(const CommandIo& io, const interop::ExportSummary& summary, const std::string& capture)
{
    // The casts make each count the type that %llu expects, whatever integer type the summary
    // uses.
    std::fprintf(io.out, "%llu packets in %s; %llu records left out (%llu ASCII, %llu hex, %llu layer-1, %llu other)\n",
                 static_cast<unsigned long long>(summary.packets), capture.c_str(),
                 static_cast<unsigned long long>(summary.LeftOut()), static_cast<unsigned long long>(summary.ascii),
                 static_cast<unsigned long long>(summary.hex), static_cast<unsigned long long>(summary.layer1),
                 static_cast<unsigned long long>(summary.other));
}

void PrintImportNotes(const CommandIo& io, const interop::ImportResult& result)
{
    for (const std::string& note : result.notes)
        std::fprintf(io.err, "tovik import: %s\n", note.c_str());
    // These packets have no note of their own, only this total, printed after the single notes.
    if (result.notesLeftOut > 0)
        std::fprintf(io.err, "tovik import: and %llu more packets left out\n",
                     static_cast<unsigned long long>(result.notesLeftOut));
}

}  // namespace

int RunPcap(std::span<const std::string_view> args, const CommandIo& io)
{
    // With an empty option list, an argument that starts with "-" is unexpected, except "-" alone
    // and the help options.
    const Arguments arguments(args, {}, OperandRule::Allowed);
    if (arguments.WantsHelp())
        return PrintHelp(io, kPcapUsage);
    std::string log, capture;
    // The condition asks whether there is a status, not whether it is nonzero.
    if (const std::optional<int> usage = TwoOperands(arguments, io, "tovik pcap", kPcapUsage, log, capture))
        return *usage;
    const interop::ExportResult result = interop::ExportTraceLogToPcap(log, capture);
    if (!result.ok) {
        std::fprintf(io.err, "tovik pcap: %s\n", result.error.c_str());
        return kExitFailure;
    }
    // Reached only after a successful export. Records left out are counted here but do not change
    // the exit status, unlike packets left out of an import.
    PrintExportSummary(io, result.summary, capture);
    return kExitSuccess;
}

int RunImport(std::span<const std::string_view> args, const CommandIo& io)
{
    const Arguments arguments(args, kImportOptions, OperandRule::Allowed);
    // Help comes before the checks of side and operands, so "tovik import --side xx --help" prints
    // the usage on standard output and succeeds.
    if (arguments.WantsHelp())
        return PrintHelp(io, kImportUsage);
    interop::ImportOptions options;
    // Each --side given is checked and the last one wins: "--side te --side nt" imports as nt. A
    // --side without a value arrives here as empty text and is a usage error. Without the option
    // the loop does not run and ImportOptions keeps its default.
    for (std::string_view side : arguments.Values("--side")) {
        if (side == "te")
            options.lapdSender = interop::Side::Terminal;
        else if (side == "nt")
            options.lapdSender = interop::Side::Network;
        else
            return UsageError(io, "tovik import", "--side wants te or nt", kImportUsage);
    }
    // The order is the reverse of RunPcap's: the capture is the first operand here and the log the
    // second.
    std::string capture, log;
    if (const std::optional<int> usage = TwoOperands(arguments, io, "tovik import", kImportUsage, capture, log))
        return *usage;
    const interop::ImportResult result = interop::ImportCaptureToLog(capture, log, options);
    // Not ok means that the import as a whole failed, so neither notes nor the summary line are
    // printed.
    if (!result.ok) {
        std::fprintf(io.err, "tovik import: %s\n", result.error.c_str());
        return kExitFailure;
    }
    // Notes go to standard error and the summary to standard output, so redirecting one does not
    // mix in the other.
    PrintImportNotes(io, result);
    std::fprintf(io.out, "%llu records from %llu packets in %s\n", static_cast<unsigned long long>(result.records),
                 static_cast<unsigned long long>(result.packets), log.c_str());
    // An import can be ok and still not complete: its summary is printed as usual, but the status
    // is 1 so that a script notices the gap.
    return result.Complete() ? kExitSuccess : kExitFailure;
}

}  // namespace tovik::cli
