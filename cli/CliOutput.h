#pragma once
// In the CLI a message box is a line on standard error and a question is answered No.

#include "platform/MessageHooks.h"

#include <cstdio>

namespace tovik::cli {

class ScopedCliMessages {
public:
    explicit ScopedCliMessages(std::FILE* err);

private:
    platform::ScopedMessageHooks m_hooks;
};

}  // namespace tovik::cli
