/*
 * Turns an adapter message into text lines for the trace list, expanding tabs and breaking lines
 * at a fixed width.
 */
#include "trace/CAsciiTraceRecord.h"

#include "platform/ByteText.h"

namespace tovik::trace {
namespace {

constexpr std::size_t kFirstColumn = 26;  // where the text starts behind the list's fixed columns
constexpr std::size_t kTabWidth = 8;
constexpr std::size_t kLineWidth = 80;

}  // namespace

void RenderAsciiMessage(const std::uint8_t* bytes, std::size_t count, std::string& out)
{
    out.clear();
    out.reserve(count + count / 32 + 1);
    std::size_t column = kFirstColumn;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == '\t') {
            // A tab gives at least one space: from column 26 it takes six, to 32.
            do {
                out.push_back(' ');
                ++column;
            } while (column % kTabWidth != 0);
        } else {
            out.push_back(platform::DumpCharacter(byte));
            ++column;
        }
        // The first line holds 54 columns and later ones 80. A message ending on a full line gets
        // one newline, an empty message none.
        if (column >= kLineWidth || i + 1 == count) {
            out.push_back('\n');
            column = 0;
        }
    }
}

}  // namespace tovik::trace
