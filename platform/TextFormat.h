#pragma once
// printf-style layouts, bounds-checked. The format is always one of the program's own constants:
// a text that comes from data is passed as an argument ("%s"), never as the format.

#include <cstdarg>
#include <string>

namespace tovik::platform {

#if defined(__GNUC__)
#define TOVIK_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TOVIK_PRINTF(fmt, args)
#endif

// Appends the formatted text to out.
void AppendFormat(std::string& out, const char* format, ...) TOVIK_PRINTF(2, 3);
void AppendFormatV(std::string& out, const char* format, va_list args) TOVIK_PRINTF(2, 0);

// Returns the formatted text.
std::string FormatText(const char* format, ...) TOVIK_PRINTF(1, 2);

// Formats into a fixed buffer of capacity bytes (terminator included). Returns the length
// written, or -1 when the text does not fit; the buffer then holds an empty text.
int FormatInto(char* buffer, std::size_t capacity, const char* format, ...) TOVIK_PRINTF(3, 4);

}  // namespace tovik::platform
