/*
 * Appends bytes to a string as one quoted JSON string, escaping or widening them one at a time.
 * What out already holds is kept, so a larger text can be built piece by piece.
 */
#include "cli/JsonText.h"

#include "platform/ByteText.h"

namespace tovik::cli {
namespace {

void AppendControlEscape(std::string& out, unsigned char byte)
{
    switch (byte) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default:
        out += "\\u00";
        out += platform::kLowerHexDigits[byte >> 4];
        out += platform::kLowerHexDigits[byte & 0xF];
    }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    for (char c : bytes) {
        // A plain char may be signed; 0xE9 would then be negative and pass for a control byte
        // below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendControlEscape(out, byte);
        } else if (byte >= 0x80) {
            // Latin-1 to UTF-8: two octets.
            out += static_cast<char>(0xC0 | (byte >> 6));
            // The low six bits: 0xE9 leaves as 0xC3 0xA9.
            out += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace tovik::cli
