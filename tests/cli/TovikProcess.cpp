/*
 * Starts the program under test in a child process, gathers what it writes to standard output and
 * standard error, and reports how it ended. Arguments and environment are prepared in the parent
 * before the fork; the child then only sets up descriptors, limits and directory and calls exec.
 * One loop in the parent polls both outputs, applies the requested stop and looks for the child's
 * end, while a thread feeds standard input if there is any.
 */
#include "tests/cli/TovikProcess.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tovik::clitest {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);
// A stop by time raises no event on the descriptors, so poll may not sleep longer than this.
constexpr int kPollMs = 20;

// In the child, between fork and exec: only calls that are safe there.
[[noreturn]] void StartChild(const ProcessOptions& options, const std::vector<char*>& argv, int outFd, int errFd,
                             const char* terminal, int inFd)
{
    // The copy dup2 makes survives exec, while the pipe's own descriptors are close-on-exec. The
    // child's writing end has to vanish that way, or the child would never see the end of its
    // input.
    if (inFd >= 0)
        ::dup2(inFd, STDIN_FILENO);
    if (terminal) {
        ::setsid();
        outFd = ::open(terminal, O_RDWR);
        termios raw {};
        // Raw mode switches output processing off: a "\n" the program prints arrives as that one
        // byte and not as CR LF.
        if (outFd >= 0 && ::tcgetattr(outFd, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(outFd, TCSANOW, &raw);
        }
    }
    if (options.fileSizeLimit != 0) {
        // A disk that fills up; the signal for it is ignored, and stays so across exec.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = options.fileSizeLimit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.output == ProcessOutput::DevFull)
        outFd = ::open("/dev/full", O_WRONLY);
    if (options.output == ProcessOutput::Closed)
        ::close(STDOUT_FILENO);
    else
        ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    // 126 tells a failed chdir from a failed exec, 127. _exit leaves alone the stdio buffers and
    // exit handlers copied from the parent.
    if (::chdir(options.directory.c_str()) != 0)
        ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Reads what is there; false at the end (or an error, which a terminal gives once its last
// writer is gone).
bool Drain(int fd, std::string& into)
{
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    // True means "not at the end yet", also when nothing was waiting on the non-blocking
    // descriptor.
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

}  // namespace

std::string RegistryWithDriverValues(const std::string& values)
{
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    std::string registry = test::ReadFileText(std::filesystem::path(source ? source : ".") / "res/registry.reg");
    const std::string pace = "\"Speed\"=dword:00000064";
    if (auto at = registry.find(pace); at != std::string::npos)
        registry.replace(at, pace.size(), "\"Speed\"=dword:00000000");
    const std::string key = "Services\\FennTav\\Parameters]";
    // At the end of the key's values, so that they replace the shipped ones of the same names.
    if (auto at = registry.find(key); at != std::string::npos) {
        // The key ends where a line opens with "[". Inserting at next + 1 keeps the line break
        // before it, so in "...=1\r\n[Next]" the values land just before "["; they must bring
        // their own line breaks.
        auto next = registry.find("\n[", at);
        registry.insert(next == std::string::npos ? registry.size() : next + 1, values);
    }
    return registry;
}

// When the pipes, the terminal or the fork cannot be had, the result comes back with exitStatus -1
// and signal 0, a pair that no finished process gives.
ProcessResult RunTovikProcess(const ProcessOptions& options)
{
    ProcessResult result;
    std::vector<std::string> args{TOVIK_BINARY};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // These point into args, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int master = -1;
    const char* terminal = nullptr;
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    if (options.output == ProcessOutput::Terminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return result;
        terminal = ::ptsname(master);
    } else if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        return result;
    }

    ::setenv("TOVIK_REGISTRY", options.registry.c_str(), 1);
    ::setenv("TOVIK_TEST_TIMEOUT_SCALE", std::to_string(options.timeoutScale).c_str(), 1);
    int inPipe[2] = {-1, -1};
    if (options.input && ::pipe2(inPipe, O_CLOEXEC) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0)
        StartChild(options, argv, outPipe[1], errPipe[1], terminal, inPipe[0]);
    std::thread feeder;
    if (options.input) {
        ::close(inPipe[0]);
        // A pipe holds a limited amount. Written from this thread, large input cannot block the
        // loop below, which must keep emptying the output for the child to go on reading.
        feeder = std::thread([fd = inPipe[1], &bytes = *options.input] {
            for (std::size_t at = 0; at < bytes.size();) {
                const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
                if (put <= 0)
                    break;
                at += static_cast<std::size_t>(put);
            }
            ::close(fd);
        });
    }
    ::unsetenv("TOVIK_REGISTRY");
    ::unsetenv("TOVIK_TEST_TIMEOUT_SCALE");
    // A pipe reports its end only when its last writer is gone, so the parent's copies have to be
    // closed.
    if (outPipe[1] >= 0)
        ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (child < 0)
        return result;

    int outFd = master >= 0 ? master : outPipe[0];
    const int errFd = errPipe[0];
    ::fcntl(outFd, F_SETFL, O_NONBLOCK);
    ::fcntl(errFd, F_SETFL, O_NONBLOCK);
    bool errOpen = true;
    bool stopped = false;
    int status = 0;
    bool ended = false;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + kPatience;
    // Output may still sit in the pipes after the child has ended, so both must report their end
    // too.
    while (!ended || outFd >= 0 || errOpen) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            break;
        }
        // poll skips an entry with a negative descriptor.
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
        ::poll(fds, 2, kPollMs);
        if (outFd >= 0 && !Drain(outFd, result.out) && (fds[0].revents & (POLLHUP | POLLERR | POLLIN))) {
            if (outFd != master)
                ::close(outFd);
            outFd = -1;
        }
        if (errOpen && !Drain(errFd, result.err) && (fds[1].revents & (POLLHUP | POLLERR | POLLIN)))
            errOpen = false;
        const bool linesDue = options.stopAfterLines != 0 &&
            static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')) >= options.stopAfterLines;
        const bool timeDue = options.stopAfterMs != 0 &&
            std::chrono::steady_clock::now() >= started + std::chrono::milliseconds(options.stopAfterMs);
        // Both conditions stay true once met; the flag keeps the stop to a single one.
        if (!stopped && (linesDue || timeDue)) {
            stopped = true;
            if (options.stopSignal != 0) {
                ::kill(child, options.stopSignal);
            } else if (outFd >= 0) {
                ::close(outFd);
                outFd = -1;
            }
        }
        if (!ended && ::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            // A terminal's reading end stays open; what is left is read once.
            if (master >= 0 && outFd >= 0) {
                while (Drain(outFd, result.out)) {
                }
                outFd = -1;
            }
        }
    }
    // After the deadline the killed child is still to be reaped, and the result then shows
    // SIGKILL.
    if (!ended)
        ::waitpid(child, &status, 0);
    // The feeder reads options.input by reference and must be done before the caller gets control
    // back.
    if (feeder.joinable())
        feeder.join();
    if (master >= 0)
        ::close(master);
    ::close(errFd);
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

}  // namespace tovik::clitest
