#include "platform/MessageHooks.h"

#include <cstdio>
#include <mutex>

namespace tovik::platform {
namespace {

// Hooks are called from the window thread and from the monitor thread (its beep).
std::mutex& HookMutex()
{
    static std::mutex mutex;
    return mutex;
}

MessageHooks& CurrentHooks()
{
    static MessageHooks hooks;
    return hooks;
}

MessageHooks Snapshot()
{
    std::lock_guard lock(HookMutex());
    return CurrentHooks();
}

}  // namespace

void ShowMessage(std::string_view text)
{
    if (auto hooks = Snapshot(); hooks.showMessage) {
        hooks.showMessage(text);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

bool AskYesNo(std::string_view text)
{
    if (auto hooks = Snapshot(); hooks.askYesNo)
        return hooks.askYesNo(text);
    std::fprintf(stderr, "%.*s [answered No]\n", static_cast<int>(text.size()), text.data());
    return false;
}

void Beep(unsigned hertz, unsigned milliseconds)
{
    if (auto hooks = Snapshot(); hooks.beep)
        hooks.beep(hertz, milliseconds);
}

MessageHooks InstallMessageHooks(MessageHooks hooks)
{
    std::lock_guard lock(HookMutex());
    MessageHooks previous = CurrentHooks();
    CurrentHooks() = std::move(hooks);
    return previous;
}

}  // namespace tovik::platform
