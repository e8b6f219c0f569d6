#pragma once
// The program's message boxes and questions, and the platform's message, question and beep hooks
// that lead to them. A hook called off the window thread posts its message there and returns at
// once; a question asked off the window thread is answered No.

#include "platform/MessageHooks.h"

#include <functional>
#include <string_view>

class QWidget;

namespace tovik::app {

// Modal, on the window thread; the caption is the program's title unless given.
void ShowMessageBox(QWidget* parent, std::string_view text, std::string_view caption = {});
bool AskYesNoBox(QWidget* parent, std::string_view text, std::string_view caption = {});

// The hooks for as long as this lives; parent gives the window the boxes belong to.
class QtMessageHooks {
public:
    explicit QtMessageHooks(std::function<QWidget*()> parent);

private:
    platform::ScopedMessageHooks m_hooks;
};

}  // namespace tovik::app
