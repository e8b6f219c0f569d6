#pragma once
// The tovik sub-commands. Each takes its own arguments (the command name removed) and returns the
// process exit status: 0 success, 1 failure of the work, 2 a usage error.

#include <cstdio>
#include <span>
#include <string_view>

namespace tovik::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CommandIo {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

using CommandFunction = int (*)(std::span<const std::string_view> args, const CommandIo& io);

struct Command {
    std::string_view name;
    std::string_view synopsis;  // the arguments, for the usage text
    std::string_view summary;   // one line
    CommandFunction run;
};

std::span<const Command> AllCommands();

// Runs argv as tovik does (argv[0] is the program name).
int RunTovik(std::span<const std::string_view> argv, const CommandIo& io);

int RunRecords(std::span<const std::string_view> args, const CommandIo& io);
int RunList(std::span<const std::string_view> args, const CommandIo& io);
int RunDecode(std::span<const std::string_view> args, const CommandIo& io);
int RunExport(std::span<const std::string_view> args, const CommandIo& io);
int RunSimulate(std::span<const std::string_view> args, const CommandIo& io);
int RunCapture(std::span<const std::string_view> args, const CommandIo& io);
int RunStatus(std::span<const std::string_view> args, const CommandIo& io);
int RunStats(std::span<const std::string_view> args, const CommandIo& io);
int RunConfig(std::span<const std::string_view> args, const CommandIo& io);
int RunDiag(std::span<const std::string_view> args, const CommandIo& io);
int RunPcap(std::span<const std::string_view> args, const CommandIo& io);
int RunImport(std::span<const std::string_view> args, const CommandIo& io);
int RunCalls(std::span<const std::string_view> args, const CommandIo& io);
int RunProblems(std::span<const std::string_view> args, const CommandIo& io);
int RunLadder(std::span<const std::string_view> args, const CommandIo& io);

}  // namespace tovik::cli
