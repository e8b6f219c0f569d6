#include "fuzz/ScratchDirectory.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace tovik::fuzz {
namespace {

constexpr char kParent[] = "/dev/shm";
constexpr std::size_t kUniqueSuffixSize = 6;  // mkdtemp's XXXXXX

// The signals whose handlers end the process. SIGALRM is not among them: libFuzzer's handler
// returns from all but the one that finds an input over its time.
constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE,
                                    SIGXFSZ};

// Set before the handlers are installed, read by them.
char g_path[256];
int g_directory = -1;
struct sigaction g_previous[NSIG];

// Only calls a signal handler may make: the entries through the directory's descriptor, then
// the directory itself. An entry that cannot go (none but files are made there) ends the loop.
void RemoveScratchDirectory()
{
    if (g_directory < 0)
        return;
    alignas(dirent64) char entries[4096];
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(g_directory, 0, SEEK_SET);
        const ssize_t got = ::getdents64(g_directory, entries, sizeof entries);
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            const bool dots = std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0;
            if (!dots && ::unlinkat(g_directory, entry->d_name, 0) == 0)
                removed = true;
            at += entry->d_reclen;
        }
    }
    ::rmdir(g_path);
}

void RemoveThenPassOn(int signal, siginfo_t* info, void* context)
{
    RemoveScratchDirectory();
    const struct sigaction& previous = g_previous[signal];
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action, once this handler has returned and the signal is unblocked.
    ::sigaction(signal, &previous, nullptr);
    ::raise(signal);
}

// In front of the handlers there are now (libFuzzer installs its own before the first input),
// on the alternate stack when one is set, as the sanitizers' are.
void InstallRemovalHandlers()
{
    for (int signal : kEndingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN))
            continue;
        g_previous[signal] = current;
        struct sigaction removal {};
        removal.sa_sigaction = RemoveThenPassOn;
        removal.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigfillset(&removal.sa_mask);
        ::sigaction(signal, &removal, nullptr);
    }
}

// The process id in "PID-XXXXXX", or 0.
pid_t OwnerOf(std::string_view rest)
{
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    const std::size_t digits = static_cast<std::size_t>(end - rest.data());
    if (error != std::errc() || digits == 0 || rest.size() != digits + 1 + kUniqueSuffixSize || rest[digits] != '-')
        return 0;
    return pid;
}

// Directories of this fuzzer whose process has gone without removing them.
void RemoveLeftDirectories(const std::string& prefix)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kParent, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !entry.is_directory(error))
            continue;
        const pid_t owner = OwnerOf(std::string_view(name).substr(prefix.size()));
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), error);
    }
}

std::string MakeScratchDirectory(std::string_view name)
{
    const std::string prefix = "tovik-" + std::string(name) + "-";
    RemoveLeftDirectories(prefix);
    std::string path = std::string(kParent) + "/" + prefix + std::to_string(::getpid()) + "-" +
                       std::string(kUniqueSuffixSize, 'X');
    if (path.size() >= sizeof g_path || ::mkdtemp(path.data()) == nullptr)
        std::abort();
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    g_directory = ::open(g_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_directory < 0)
        std::abort();
    std::atexit(RemoveScratchDirectory);
    InstallRemovalHandlers();
    return path;
}

}  // namespace

const std::string& ScratchDirectory(std::string_view name)
{
    static const std::string path = MakeScratchDirectory(name);
    return path;
}

}  // namespace tovik::fuzz
