#include "platform/Event.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace tovik::platform {
namespace {

// Events and mutexes share one namespace, as kernel objects do: a name names one object whatever
// its kind. Entries are weak, so an object goes when its last handle is closed.
struct NamedObject {
    virtual ~NamedObject() = default;
};

struct Namespace {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<NamedObject>, std::less<>> objects;
};

Namespace& Names()
{
    static Namespace names;
    return names;
}

// Looks the name up (caller holds the namespace lock), forgetting it when its object has gone.
std::shared_ptr<NamedObject> FindLocked(Namespace& names, std::string_view name)
{
    auto it = names.objects.find(name);
    if (it == names.objects.end())
        return nullptr;
    auto object = it->second.lock();
    if (!object)
        names.objects.erase(it);
    return object;
}

void SetError(ErrorCode* error, ErrorCode value)
{
    if (error)
        *error = value;
}

// Creates a named object of type T or opens the existing one of that name.
template <typename T, typename... Args>
std::shared_ptr<T> CreateOrOpen(std::string_view name, bool* alreadyExisted, ErrorCode* error, Args&&... args)
{
    Namespace& names = Names();
    std::lock_guard lock(names.mutex);
    if (auto existing = FindLocked(names, name)) {
        auto typed = std::dynamic_pointer_cast<T>(existing);
        if (alreadyExisted)
            *alreadyExisted = typed != nullptr;
        SetError(error, typed ? kErrorAlreadyExists : kErrorInvalidHandle);
        return typed;
    }
    auto created = std::make_shared<T>(std::forward<Args>(args)...);
    names.objects.insert_or_assign(std::string(name), created);
    if (alreadyExisted)
        *alreadyExisted = false;
    SetError(error, kErrorSuccess);
    return created;
}

}  // namespace

// The state is one futex word, so that a set wakes its waiters with one call and a wait sleeps
// in one call: no mutex for the woken thread to take again, none for the setter to meet.
struct Event::State : NamedObject {
    explicit State(bool initial) : signalled(initial ? 1 : 0) {}
    std::atomic<std::uint32_t> signalled;
    std::atomic<std::uint32_t> waiters{0};
};

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

std::uint32_t* FutexWord(std::atomic<std::uint32_t>& word)
{
    return reinterpret_cast<std::uint32_t*>(&word);
}

// Sleeps while the word is 0, at most until the deadline (none: for ever). Returns early on a
// wake, a signal or a changed word; the caller looks again.
void FutexWait(std::atomic<std::uint32_t>& word, const std::optional<std::chrono::steady_clock::time_point>& deadline)
{
    timespec relative{};
    const timespec* timeout = nullptr;
    if (deadline) {
        const auto left = *deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return;
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        relative.tv_sec = static_cast<time_t>(nanos / 1'000'000'000);
        relative.tv_nsec = static_cast<long>(nanos % 1'000'000'000);
        timeout = &relative;
    }
    ::syscall(SYS_futex, FutexWord(word), FUTEX_WAIT_PRIVATE, 0u, timeout, nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>& word)
{
    ::syscall(SYS_futex, FutexWord(word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

// Counted as a waiter, sleeps until the event is set or the deadline (none: for ever) has passed.
std::uint32_t WaitForSet(Event::State& state, const std::optional<std::chrono::steady_clock::time_point>& deadline)
{
    state.waiters.fetch_add(1);
    bool set = false;
    for (;;) {
        set = state.signalled.load() != 0;
        if (set || (deadline && std::chrono::steady_clock::now() >= *deadline))
            break;
        FutexWait(state.signalled, deadline);
    }
    state.waiters.fetch_sub(1);
    return set ? kWaitObject0 : kWaitTimeout;
}

}  // namespace

struct NamedMutex::State : NamedObject {};

Event Event::Create(bool signalled)
{
    return Event(std::make_shared<State>(signalled));
}

Event Event::CreateNamed(std::string_view name, bool signalled, bool* alreadyExisted, ErrorCode* error)
{
    if (name.empty())
        return Create(signalled);
    return Event(CreateOrOpen<State>(name, alreadyExisted, error, signalled));
}

Event Event::OpenNamed(std::string_view name, ErrorCode* error)
{
    Namespace& names = Names();
    std::lock_guard lock(names.mutex);
    auto existing = FindLocked(names, name);
    if (!existing) {
        SetError(error, kErrorFileNotFound);
        return Event();
    }
    auto typed = std::dynamic_pointer_cast<State>(existing);
    SetError(error, typed ? kErrorSuccess : kErrorInvalidHandle);
    return Event(std::move(typed));
}

bool Event::Set() const
{
    if (!m_state)
        return false;
    // Both sequentially consistent, against the waiter's count-then-look: either it sees the set,
    // or this sees it counted and wakes it.
    m_state->signalled.store(1);
    if (m_state->waiters.load() != 0)
        FutexWakeAll(m_state->signalled);
    return true;
}

bool Event::Reset() const
{
    if (!m_state)
        return false;
    m_state->signalled.store(0);
    return true;
}

bool Event::IsSignalled() const
{
    if (!m_state)
        return false;
    return m_state->signalled.load() != 0;
}

std::uint32_t Event::Wait(std::uint32_t milliseconds) const
{
    if (!m_state)
        return kWaitFailed;
    if (m_state->signalled.load() != 0)
        return kWaitObject0;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (milliseconds != kInfinite)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return WaitForSet(*m_state, deadline);
}

std::uint32_t Event::WaitUntil(std::chrono::steady_clock::time_point deadline) const
{
    if (!m_state)
        return kWaitFailed;
    if (m_state->signalled.load() != 0)
        return kWaitObject0;
    return WaitForSet(*m_state, deadline);
}

NamedMutex NamedMutex::Create(std::string_view name, bool* alreadyExisted, ErrorCode* error)
{
    if (name.empty())
        return NamedMutex(std::make_shared<State>());
    return NamedMutex(CreateOrOpen<State>(name, alreadyExisted, error));
}

void NamedMutex::Detach()
{
    if (!m_state)
        return;
    static std::mutex mutex;
    static std::vector<std::shared_ptr<State>> kept;  // never destroyed before exit
    std::lock_guard lock(mutex);
    kept.push_back(std::move(m_state));
}

bool NamedObjectExists(std::string_view name)
{
    Namespace& names = Names();
    std::lock_guard lock(names.mutex);
    return FindLocked(names, name) != nullptr;
}

}  // namespace tovik::platform
