#include "platform/FileWatch.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace tovik::platform {

FileWatch::FileWatch()
    : m_notify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

FileWatch::~FileWatch()
{
    if (m_notify >= 0)
        ::close(m_notify);
    if (m_wake >= 0)
        ::close(m_wake);
}

bool FileWatch::Watch(const std::string& path)
{
    if (m_notify < 0)
        return false;
    if (m_watch >= 0)
        ::inotify_rm_watch(m_notify, m_watch);
    m_watch = ::inotify_add_watch(m_notify, path.c_str(), IN_MODIFY);
    return m_watch >= 0;
}

bool FileWatch::Drain(int descriptor)
{
    // Large enough for many events at once; a read that fills it is followed by another. One that
    // does not has taken nearly always everything (an eventfd's count is read whole), so no second
    // read is spent to find the descriptor empty: what is left ends the next wait at once.
    alignas(inotify_event) char events[4096];
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(descriptor, events, sizeof events);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return any;
        any = true;
        if (static_cast<std::size_t>(got) < sizeof events)
            return true;
    }
}

FileWatch::WaitResult FileWatch::Wait(std::uint32_t milliseconds)
{
    pollfd descriptors[2] = {{m_wake, POLLIN, 0}, {m_watch >= 0 ? m_notify : -1, POLLIN, 0}};
    const int timeout = milliseconds > INT32_MAX ? -1 : static_cast<int>(milliseconds);
    int ready = 0;
    do {
        ready = ::poll(descriptors, 2, timeout);
    } while (ready < 0 && errno == EINTR);  // an interrupted wait ends early only by a signal's time
    if (ready <= 0)
        return WaitResult::TimedOut;
    const bool woken = (descriptors[0].revents & POLLIN) != 0 && Drain(m_wake);
    const bool written = (descriptors[1].revents & POLLIN) != 0 && Drain(m_notify);
    if (woken)
        return WaitResult::Woken;
    return written ? WaitResult::Written : WaitResult::TimedOut;
}

void FileWatch::Wake()
{
    const std::uint64_t one = 1;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

}  // namespace tovik::platform
