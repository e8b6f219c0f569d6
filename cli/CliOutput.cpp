/*
 * Sends message boxes and questions to the given stream as text lines and counts the boxes;
 * questions are not counted. The count is shared by the whole process and is not reset by a new
 * ScopedCliMessages. The callbacks keep the stream pointer, so the stream must stay open while
 * they are installed.
 */
#include "cli/CliOutput.h"

#include <atomic>
#include <unistd.h>

namespace tovik::cli {
namespace {

std::atomic<int> g_shown{0};

platform::MessageHooks CliHooks(std::FILE* err)
{
    platform::MessageHooks hooks;
    hooks.showMessage = [err](std::string_view text) {
        ++g_shown;
        // The system's texts sometimes end with their own line feed; never print two.
        std::fprintf(err, "tovik: %.*s", static_cast<int>(text.size()), text.data());
        if (text.empty() || text.back() != '\n')
            std::fputc('\n', err);
    };
    hooks.askYesNo = [err](std::string_view text) {
        std::fprintf(err, "tovik: %.*s [No]\n", static_cast<int>(text.size()), text.data());
        return false;
    };
    return hooks;
}

}  // namespace

bool WritesToTerminal(const CommandIo& io)
{
    const int descriptor = ::fileno(io.out);
    return descriptor >= 0 && ::isatty(descriptor) == 1;
}

ScopedCliMessages::ScopedCliMessages(std::FILE* err) : m_hooks(CliHooks(err)) {}

int ScopedCliMessages::Shown()
{
    return g_shown.load();
}

}  // namespace tovik::cli
