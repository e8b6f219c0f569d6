#pragma once
// The message box, question and beep of the platform. The desktop program, the CLI and the tests
// install their own handlers; until then messages go to standard error and questions answer No.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::platform {

struct MessageHooks {
    std::function<void(std::string_view text)> showMessage;
    std::function<bool(std::string_view text)> askYesNo;  // true for Yes
    std::function<void(unsigned hertz, unsigned milliseconds)> beep;
};

// Modal message box with an OK button.
void ShowMessage(std::string_view text);
// Modal question with Yes and No buttons; true means Yes.
bool AskYesNo(std::string_view text);
void Beep(unsigned hertz, unsigned milliseconds);

// Installs the handlers (an empty one keeps the default) and returns those it replaced.
MessageHooks InstallMessageHooks(MessageHooks hooks);

// Installs hooks for the lifetime of the object and puts the previous ones back afterwards.
class ScopedMessageHooks {
public:
    explicit ScopedMessageHooks(MessageHooks hooks) : m_previous(InstallMessageHooks(std::move(hooks))) {}
    ~ScopedMessageHooks() { InstallMessageHooks(std::move(m_previous)); }
    ScopedMessageHooks(const ScopedMessageHooks&) = delete;
    ScopedMessageHooks& operator=(const ScopedMessageHooks&) = delete;

private:
    MessageHooks m_previous;
};

// Keeps the message boxes that the calling thread shows while it lives, instead of showing them:
// work that runs off the window thread collects its messages so that the window thread can show
// them once the work has ended. Questions and beeps are not collected.
class ScopedMessageCollector {
public:
    ScopedMessageCollector();
    ~ScopedMessageCollector();
    ScopedMessageCollector(const ScopedMessageCollector&) = delete;
    ScopedMessageCollector& operator=(const ScopedMessageCollector&) = delete;

    // The messages so far, in the order they were shown; the collector starts empty again.
    std::vector<std::string> Take();

private:
    friend void ShowMessage(std::string_view text);

    std::vector<std::string> m_messages;
    ScopedMessageCollector* m_previous;
};

}  // namespace tovik::platform
