#include "platform/TextFormat.h"

#include <cstdio>

namespace tovik::platform {

void AppendFormatV(std::string& out, const char* format, va_list args)
{
    // Most layouts are short: they are formatted into a small buffer and appended. Only a longer
    // text is formatted a second time, straight into the string grown by its exact size, so that
    // nothing is written to the string's spare capacity but the text itself.
    constexpr std::size_t kShortTextCapacity = 256;  // the terminator included
    char shortText[kShortTextCapacity];
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(shortText, sizeof shortText, format, args);
    if (needed >= 0) {
        const auto size = static_cast<std::size_t>(needed);
        if (size < sizeof shortText) {
            out.append(shortText, size);
        } else {
            const std::size_t start = out.size();
            out.resize(start + size);
            // Writes the terminator over the string's own, which is one too.
            std::vsnprintf(out.data() + start, size + 1, format, again);
        }
    }
    va_end(again);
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

}  // namespace tovik::platform
