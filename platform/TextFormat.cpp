#include "platform/TextFormat.h"

#include <cstdio>

namespace tovik {

void AppendFormatV(std::string& out, const char* format, va_list args)
{
    // Most layouts are short: try the spare capacity first, grow once if it was not enough.
    const std::size_t start = out.size();
    std::size_t room = out.capacity() - start;
    if (room < 64)
        room = 64;
    out.resize(start + room);
    va_list again;
    va_copy(again, args);
    int needed = std::vsnprintf(out.data() + start, room + 1, format, args);
    if (needed < 0) {
        out.resize(start);
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(needed) > room) {
        out.resize(start + static_cast<std::size_t>(needed));
        std::vsnprintf(out.data() + start, static_cast<std::size_t>(needed) + 1, format, again);
    }
    va_end(again);
    out.resize(start + static_cast<std::size_t>(needed));
}

void AppendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(out, format, args);
    va_end(args);
}

std::string FormatText(const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    AppendFormatV(text, format, args);
    va_end(args);
    return text;
}

int FormatInto(char* buffer, std::size_t capacity, const char* format, ...)
{
    if (capacity == 0)
        return -1;
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    if (written < 0 || static_cast<std::size_t>(written) >= capacity) {
        buffer[0] = '\0';
        return -1;
    }
    return written;
}

}  // namespace tovik
