/*
 * Finds the sub-command named by the first argument in one table, runs it and turns its result
 * into the process exit status. The same table feeds the usage text, so a command added there is
 * both listed and runnable. Results that go to standard output pass through WithOutputChecked
 * last, because a buffered write may fail only when it is flushed.
 */
#include "cli/Commands.h"

#include "cli/CliOutput.h"

#include "ProgramVersion.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace tovik::cli {
namespace {

// The array's size follows from its entries. RunTovik takes the first entry whose name matches, so
// names must be unique.
constexpr std::array kCommands{
    Command{"records", "[--json] [--filter EXPR] FILE.log",
            "print every record of a trace log as the record objects see it",
            RunRecords},
    Command{"list", "[--filter EXPR] FILE.log", "write the text listing of a trace log to standard output", RunList},
    Command{"decode", "[--filter EXPR] FILE.log", "write the extended listing of a trace log to standard output",
            RunDecode},
    Command{"export", "FILE.log OUT.txt", "save the text listing OUT.txt and the extended listing beside it",
            RunExport},
    Command{"calls", "FILE.log [--json]", "list the calls of a trace log with their outcome and cause", RunCalls},
    Command{"problems", "FILE.log [--json]", "list what goes wrong in a trace log, record by record", RunProblems},
    Command{"ladder", "FILE.log CALL [--frames] [--svg OUT.svg]", "draw the ladder of one call of a trace log",
            RunLadder},
    Command{"simulate", "[--seconds N] [--layer1] OUT.log",
            "record N seconds of the simulated adapter's line into a trace log", RunSimulate},
    Command{"capture", "[--count N] [--seconds S] [--ascii] [--layer1] [--save FILE.log | --text FILE.txt]",
            "capture a live trace from the adapter, print each record, then save or discard it", RunCapture},
    Command{"status", "", "print the card status of the adapter", RunStatus},
    Command{"stats", "[--watch]", "print the line and link statistics of the adapter", RunStats},
    Command{"config", "", "print the adapter's configuration from the registry", RunConfig},
    Command{"diag", "FILE", "write the diagnostics report of the adapter into FILE", RunDiag},
    Command{"pcap", "FILE.log OUT.pcap", "write the D-channel frames of a trace log as a capture Wireshark reads",
            RunPcap},
    Command{"import", "[--side te|nt] IN.pcap OUT.log",
            "write the frames of a LAPD pcap or pcapng capture as a trace log", RunImport},
};

void PrintUsage(std::FILE* stream)
{
    std::fputs("usage: tovik COMMAND [ARGS]\n\ncommands:\n", stream);
    for (const Command& command : kCommands) {
        // Names are padded to eight columns, which "simulate" and "problems" fill exactly; a
        // longer one would push its synopsis out of line. The views carry no terminating null,
        // hence the explicit lengths.
        std::fprintf(stream, "  %-8.*s %.*s\n      %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), static_cast<int>(command.synopsis.size()), command.synopsis.data(),
                     static_cast<int>(command.summary.size()), command.summary.data());
    }
    std::fputs("\n'tovik COMMAND --help' describes one command; 'tovik --version' names the version.\n", stream);
}

// A command that did its work but could not write it out (a full disk, a closed standard output)
// has failed too.
int WithOutputChecked(const CommandIo& io, int status)
{
    // Both tests are needed: the flush brings out errors of text still buffered, and ferror
    // remembers a write that failed earlier even if this flush succeeds.
    if (std::fflush(io.out) == 0 && !std::ferror(io.out))
        return status;
    // A status that already tells of a failure is kept: a usage error stays 2 and gets no second
    // message.
    if (status == kExitSuccess) {
        std::fprintf(io.err, "tovik: cannot write to standard output: %s\n", std::strerror(errno));
        status = kExitFailure;
    }
    return status;
}

}  // namespace

std::span<const Command> AllCommands()
{
    return kCommands;
}

int RunTovik(std::span<const std::string_view> argv, const CommandIo& io)
{
    // Guards the read of argv[1] below. Usage printed for a missing command goes to standard error
    // with status 2, while usage that was asked for goes to standard output with 0.
    if (argv.size() < 2) {
        PrintUsage(io.err);
        return kExitUsage;
    }
    std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(io.out);
        return WithOutputChecked(io, kExitSuccess);
    }
    if (name == "--version") {
        std::fprintf(io.out, "tovik (%s) %s\n", listing::kProgramName, listing::kProgramVersion);
        return WithOutputChecked(io, kExitSuccess);
    }
    for (const Command& command : kCommands) {
        if (command.name == name) {
            // Lives until the return below is complete, so the hooks are in place during the
            // command's whole run and the output check.
            ScopedCliMessages messages(io.err);
            // Drops the program and command names: "tovik list a.log" hands RunList just "a.log".
            return WithOutputChecked(io, command.run(argv.subspan(2), io));
        }
    }
    std::fprintf(io.err, "tovik: unknown command '%.*s'\n", static_cast<int>(name.size()), name.data());
    PrintUsage(io.err);
    return kExitUsage;
}

}  // namespace tovik::cli
