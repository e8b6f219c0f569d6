/*
 * RunCli puts the program name in front of the arguments, gives RunTovik two temporary files as
 * its streams, and reads both back into a RunResult once the command has returned.
 */
#pragma once
// Runs tovik in-process with its standard output and error captured.

#include "cli/Commands.h"
#include "tests/support/StreamContents.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::clitest {

struct RunResult {
    int status;
    std::string out;
    std::string err;
};

using test::StreamContents;

// args without the program name.
inline RunResult RunCli(const std::vector<std::string_view>& args)
{
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
    std::unique_ptr<std::FILE, FileCloser> err(std::tmpfile());
    std::vector<std::string_view> argv{"tovik"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int status = cli::RunTovik(argv, cli::CommandIo{out.get(), err.get()});
    return {status, StreamContents(out.get()), StreamContents(err.get())};
}

// Takes a braced list, as in RunCli({"list", path}); naming the vector type sends the call to the
// overload above and not back here.
inline RunResult RunCli(std::initializer_list<std::string_view> args)
{
    return RunCli(std::vector<std::string_view>(args));
}

}  // namespace tovik::clitest
