// printf-style layouts onto strings and into fixed buffers.

#include "platform/TextFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::platform {
namespace {

// Lengths around the short buffer the layout tries first, and far beyond it.
TEST(TextFormatTest, AppendsTextsOfEveryLengthBehindWhatTheStringHolds)
{
    for (int length : {0, 1, 254, 255, 256, 257, 511, 4000}) {
        SCOPED_TRACE(length);
        std::string out = "head|";
        out.reserve(out.size() + 10000);  // spare capacity is never taken for text
        AppendFormat(out, "%0*d|%s", length, 7, "tail");
        const std::string digits = length == 0 ? "7" : std::string(length > 1 ? length - 1 : 0, '0') + "7";
        EXPECT_EQ(out, "head|" + digits + "|tail");
        EXPECT_EQ(out.size(), std::char_traits<char>::length(out.c_str()));
    }
}

TEST(TextFormatTest, ManyAppendsToOneStringKeepEveryText)
{
    std::string out;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        AppendFormat(out, "record %d %s\n", i, i % 7 == 0 ? std::string(300, 'x').c_str() : "short");
        expected += "record " + std::to_string(i) + " " + (i % 7 == 0 ? std::string(300, 'x') : "short") + "\n";
    }
    EXPECT_EQ(out, expected);
    EXPECT_EQ(FormatText("%s-%02X", "id", 0xAu), "id-0A");
}

TEST(TextFormatTest, FormatIntoRefusesATextThatDoesNotFit)
{
    char buffer[6] = "xxxxx";
    EXPECT_EQ(FormatInto(buffer, sizeof buffer, "%s", "abcde"), 5);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(FormatInto(buffer, sizeof buffer, "%s", "abcdef"), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FormatInto(buffer, 0, "%s", "a"), -1);
}

}  // namespace
}  // namespace tovik::platform
