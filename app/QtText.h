#pragma once
// The program's 8-bit texts as Qt strings and back: a byte of 0x80 or more is the character
// U+0080 to U+00FF, so nothing is lost or replaced.

#include <QString>

#include <string>
#include <string_view>

namespace tovik::app {

inline QString Latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToLatin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

}  // namespace tovik::app
