#pragma once
// Threads with a scheduling hint, joined when their owner lets go, and the platform's sleep.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

namespace tovik::platform {

// A hint only: a priority the system refuses (raising one needs privileges) is silently not applied.
// Idle runs the thread under SCHED_IDLE, the others adjust its nice value.
enum class ThreadPriority { Idle, Lowest, BelowNormal, Normal, AboveNormal, Highest };

class Thread {
public:
    Thread() = default;
    // Starts body at once. Its result, if it returns one, becomes the exit code.
    template <typename Body>
        requires std::invocable<Body&>
    explicit Thread(Body body, ThreadPriority priority = ThreadPriority::Normal)
        : Thread(Start{}, ExitCodeOf(std::move(body)), priority)
    {
    }
    ~Thread() { Join(); }
    Thread(Thread&& other) noexcept = default;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool Joinable() const { return m_thread.joinable(); }
    // Waits for the thread to end; does nothing when there is none.
    void Join();
    // Valid after Join(): the body's result, 0 for a body without one.
    std::uint32_t ExitCode() const { return m_exitCode ? *m_exitCode : 0; }

private:
    struct Start {};
    Thread(Start, std::function<std::uint32_t()> body, ThreadPriority priority);

    template <typename Body>
    static std::function<std::uint32_t()> ExitCodeOf(Body body)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>)
            return [body = std::move(body)]() mutable {
                body();
                return std::uint32_t{0};
            };
        else
            return [body = std::move(body)]() mutable { return static_cast<std::uint32_t>(body()); };
    }

    // On the heap, so that the thread can store it wherever the Thread object has been moved to;
    // read only after the join.
    std::shared_ptr<std::uint32_t> m_exitCode;
    std::thread m_thread;
};

// Applies the hint to the calling thread; false when the system refused it.
bool SetCurrentThreadPriority(ThreadPriority priority);

void Sleep(std::uint32_t milliseconds);

}  // namespace tovik::platform
