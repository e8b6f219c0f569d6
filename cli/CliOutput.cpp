#include "cli/CliOutput.h"

namespace tovik::cli {
namespace {

platform::MessageHooks CliHooks(std::FILE* err)
{
    platform::MessageHooks hooks;
    hooks.showMessage = [err](std::string_view text) {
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

ScopedCliMessages::ScopedCliMessages(std::FILE* err) : m_hooks(CliHooks(err)) {}

}  // namespace tovik::cli
