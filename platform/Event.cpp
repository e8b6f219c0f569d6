#include "platform/Event.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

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

struct Event::State : NamedObject {
    explicit State(bool initial) : signalled(initial) {}
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled;
};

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
    {
        std::lock_guard lock(m_state->mutex);
        m_state->signalled = true;
    }
    m_state->changed.notify_all();
    return true;
}

bool Event::Reset() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    m_state->signalled = false;
    return true;
}

bool Event::IsSignalled() const
{
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->signalled;
}

bool Event::SignalledSoon(std::uint32_t microseconds) const
{
    if (!m_state)
        return false;
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::microseconds(microseconds),
                                     [this] { return m_state->signalled; });
}

std::uint32_t Event::Wait(std::uint32_t milliseconds) const
{
    if (!m_state)
        return kWaitFailed;
    std::unique_lock lock(m_state->mutex);
    auto isSet = [this] { return m_state->signalled; };
    if (milliseconds == kInfinite) {
        m_state->changed.wait(lock, isSet);
        return kWaitObject0;
    }
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet) ? kWaitObject0
                                                                                          : kWaitTimeout;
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
