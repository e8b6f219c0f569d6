#pragma once
// Manual-reset events and the named-object namespace they share with the named mutex.
//
// A handle is a shared reference: copies refer to the same event, and a named event stays in the
// namespace while any handle on it is open, so the program's "TovikAppEvent" and the one the
// library opens by name are the same object.

#include "platform/Errors.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tovik::platform {

inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kWaitObject0 = 0;  // the event was signalled
inline constexpr std::uint32_t kWaitTimeout = kErrorWaitTimeout;
inline constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;  // waited on a closed or empty handle

class Event {
public:
    Event() = default;  // no event; IsValid() is false

    // A fresh unnamed manual-reset event.
    static Event Create(bool signalled = false);
    // Creates the named manual-reset event, or opens it when the name exists already (the initial
    // state is then ignored and *alreadyExisted set). A name held by another kind of object
    // gives an invalid handle and kErrorInvalidHandle in *error.
    static Event CreateNamed(std::string_view name, bool signalled = false, bool* alreadyExisted = nullptr,
                             ErrorCode* error = nullptr);
    // Opens an existing named event; an invalid handle and kErrorFileNotFound when there is none.
    static Event OpenNamed(std::string_view name, ErrorCode* error = nullptr);

    bool IsValid() const { return m_state != nullptr; }
    explicit operator bool() const { return IsValid(); }

    // False on an invalid handle.
    bool Set() const;
    bool Reset() const;
    bool IsSignalled() const;

    // kWaitObject0 once signalled (the event stays set), kWaitTimeout after the time-out in
    // milliseconds (kInfinite waits for ever), kWaitFailed on an invalid handle.
    std::uint32_t Wait(std::uint32_t milliseconds) const;
    // The same, up to a point in time instead of a number of milliseconds: a deadline that has
    // passed only looks.
    std::uint32_t WaitUntil(std::chrono::steady_clock::time_point deadline) const;

    // Drops this handle; the event lives on while other handles are open.
    void Close() { m_state.reset(); }

    friend bool operator==(const Event& a, const Event& b) { return a.m_state == b.m_state; }

    struct State;

private:
    explicit Event(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// A named mutex that is only ever created and held, never waited on.
class NamedMutex {
public:
    NamedMutex() = default;
    static NamedMutex Create(std::string_view name, bool* alreadyExisted = nullptr, ErrorCode* error = nullptr);

    bool IsValid() const { return m_state != nullptr; }
    void Close() { m_state.reset(); }
    // Gives this handle up without closing it: the mutex then exists until the process ends, like
    // a handle nobody closes.
    void Detach();

    struct State;

private:
    explicit NamedMutex(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// True while a named object of that name exists (any handle on it is open).
bool NamedObjectExists(std::string_view name);

}  // namespace tovik::platform
