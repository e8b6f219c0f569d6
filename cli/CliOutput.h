#pragma once
// In the CLI a message box is a line on standard error and a question is answered No.

#include "cli/Commands.h"
#include "platform/MessageHooks.h"

#include <cstdio>

namespace tovik::cli {

// Whether the command's standard output is a terminal: then the line's texts are shown with their
// control octets visible; files and pipes get the exact bytes.
bool WritesToTerminal(const CommandIo& io);

class ScopedCliMessages {
public:
    explicit ScopedCliMessages(std::FILE* err);

    // How many message boxes were shown since the CLI's messages were installed: a command that
    // has shown a failure ends with exit status 1.
    static int Shown();

private:
    platform::ScopedMessageHooks m_hooks;
};

}  // namespace tovik::cli
