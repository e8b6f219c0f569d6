#pragma once
// Runs the tovik program as a process of its own: with its own registry (the simulated driver's
// faults are read once per process), a working directory, standard output on a pipe, a terminal,
// a full device or closed, and a signal sent to it or its output closed once it has printed
// enough.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::clitest {

enum class ProcessOutput { Pipe, Terminal, DevFull, Closed };

struct ProcessOptions {
    std::vector<std::string> args;  // without the program name
    std::filesystem::path directory;
    std::filesystem::path registry;  // TOVIK_REGISTRY
    double timeoutScale = 1.0;       // TOVIK_TEST_TIMEOUT_SCALE
    ProcessOutput output = ProcessOutput::Pipe;
    // Once standard output holds this many lines: send stopSignal, or (without one) close the
    // reading end of the pipe, as `| head` does. 0: neither.
    std::size_t stopAfterLines = 0;
    // The same once this many milliseconds have passed. 0: not by time.
    unsigned stopAfterMs = 0;
    int stopSignal = 0;
    // No file the process writes may grow beyond this many bytes (a full disk); 0: no limit.
    unsigned long fileSizeLimit = 0;
    // Standard input: a pipe these bytes are written into (then closed); without them, the test's.
    std::optional<std::string> input;
};

struct ProcessResult {
    int exitStatus = -1;  // -1 when it ended by a signal
    int signal = 0;       // the signal that ended it
    std::string out;
    std::string err;
};

// The tests give up on a process after a minute: that is a failure, never a measurement.
ProcessResult RunTovikProcess(const ProcessOptions& options);

// The shipped registry, at full speed, with these values added to the simulated driver's key.
std::string RegistryWithDriverValues(const std::string& values);

}  // namespace tovik::clitest
