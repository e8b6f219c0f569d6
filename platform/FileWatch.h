#pragma once
// Waits for a file to be written to, with a time-out, and can be woken from another thread: what
// a reader that follows a growing file sleeps on instead of polling. The watch is set up when a
// file is named, so a write made after that and before a wait is not missed: the wait then
// returns at once.

#include <cstdint>
#include <string>

namespace tovik::platform {

class FileWatch {
public:
    enum class WaitResult { Written, Woken, TimedOut };

    FileWatch();
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches path from now on, in place of the file watched so far. False when it cannot be
    // watched; Wait then only ends by its time-out or Wake.
    bool Watch(const std::string& path);

    // Until the watched file was written to since the last wait (or since Watch), Wake was
    // called, or the time-out in milliseconds passed.
    WaitResult Wait(std::uint32_t milliseconds);

    // From any thread: ends the wait in progress at once, or the next one when none is.
    void Wake();

private:
    // Takes in what is pending on a descriptor; true when there was something.
    static bool Drain(int descriptor);

    int m_notify = -1;  // inotify
    int m_wake = -1;    // eventfd
    int m_watch = -1;
};

}  // namespace tovik::platform
