/*
 * Puts a number in place of the first "%d" of a text; any further ones stay.
 */
#include "connection/ConnectionTexts.h"

namespace tovik::connection {

std::string FormatNumbered(std::string_view format, std::int32_t value)
{
    std::string text(format);
    if (auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(value));
    return text;
}

}  // namespace tovik::connection
