#pragma once
// The message box, question and beep of the platform. The desktop program, the CLI and the tests
// install their own handlers; until then messages go to standard error and questions answer No.

#include <functional>
#include <string_view>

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

}  // namespace tovik::platform
