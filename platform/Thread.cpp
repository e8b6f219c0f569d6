/*
 * Runs a body on its own std::thread, applying the scheduling hint from inside that thread before
 * the body starts. The result travels back through a shared heap cell that the new thread writes
 * and the owner reads after joining.
 */
#include "platform/Thread.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tovik::platform {

bool SetCurrentThreadPriority(ThreadPriority priority)
{
    if (priority == ThreadPriority::Idle) {
        sched_param param{};
        param.sched_priority = 0;
        return ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &param) == 0;
    }
    int nice = 0;
    switch (priority) {
    case ThreadPriority::Lowest: nice = 10; break;
    case ThreadPriority::BelowNormal: nice = 5; break;
    // No system call is made, so the thread keeps the nice value it inherited from the thread that
    // created it.
    case ThreadPriority::Normal: return true;
    case ThreadPriority::AboveNormal: nice = -5; break;
    case ThreadPriority::Highest: nice = -10; break;
    case ThreadPriority::Idle: break;
    }
    // On Linux the nice value of a thread id is per thread.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice) == 0;
}

Thread::Thread(Start, std::function<std::uint32_t()> body, ThreadPriority priority)
    : m_exitCode(std::make_shared<std::uint32_t>(0)),
      m_thread([exitCode = m_exitCode, body = std::move(body), priority] {
          SetCurrentThreadPriority(priority);
          *exitCode = body();
      })
{
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        // Assigning to a std::thread that is still joinable terminates the process, so the old
        // thread is waited for first.
        Join();
        m_exitCode = std::move(other.m_exitCode);
        m_thread = std::move(other.m_thread);
    }
    return *this;
}

void Thread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tovik::platform
