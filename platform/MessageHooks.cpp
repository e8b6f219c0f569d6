/*
 * Passes messages, yes/no questions and beeps to replaceable hooks, falling back to stderr, the
 * answer No and silence, while a collector active on the calling thread takes messages before any
 * hook.
 */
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

// Copies the hooks under the lock so that they run after its release; a hook may then install
// hooks or show a message without deadlocking.
MessageHooks Snapshot()
{
    std::lock_guard lock(HookMutex());
    return CurrentHooks();
}

thread_local ScopedMessageCollector* t_collector = nullptr;

}  // namespace

void ShowMessage(std::string_view text)
{
    if (t_collector) {
        t_collector->m_messages.emplace_back(text);
        return;
    }
    if (auto hooks = Snapshot(); hooks.showMessage) {
        hooks.showMessage(text);
        return;
    }
    // The precision bounds the read, as a string_view need not be terminated.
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

ScopedMessageCollector::ScopedMessageCollector() : m_previous(t_collector)
{
    // Collectors nest per thread, so they must be destroyed in reverse order on the thread that
    // made them.
    t_collector = this;
}

ScopedMessageCollector::~ScopedMessageCollector()
{
    t_collector = m_previous;
}

std::vector<std::string> ScopedMessageCollector::Take()
{
    std::vector<std::string> taken;
    taken.swap(m_messages);
    return taken;
}

}  // namespace tovik::platform
