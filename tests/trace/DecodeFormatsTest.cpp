// The decode's formats, laid out by the layout engine, read exactly as snprintf lays them out.

#include "trace/CLayer1TraceRecord.h"
#include "trace/ProtocolTables.h"

#include "platform/LineLayout.h"
#include "tests/trace/SnprintfReading.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::trace {
namespace {

using platform::LayOutText;
using test::SnprintfReading;

// Lays the same arguments out twice, with LayOutText from a braced list and with SnprintfReading
// from loose arguments, and requires equal text. The number test drives the numeric formats with
// octet values; the text test after it does the same with strings of chosen lengths.
TEST(DecodeFormatsTest, NumbersReadAsSnprintfLaysThemOut)
{
    // The values cross the points where a number gains a digit: 9 to 10 in decimal, 0x0F upwards
    // in hex. 127 is the largest seven-bit value and 0xFF the largest octet.
    for (unsigned value : {0u, 1u, 9u, 0x0Fu, 10u, 99u, 127u, 0xFFu}) {
        SCOPED_TRACE(value);
        const int number = static_cast<int>(value);
        EXPECT_EQ(LayOutText(kUnknownProtocolFormat, {value}), SnprintfReading(kUnknownProtocolFormat, value));
        EXPECT_EQ(LayOutText(kNationalMessageFormat, {value}), SnprintfReading(kNationalMessageFormat, value));
        EXPECT_EQ(LayOutText(kReservedMessageFormat, {value}), SnprintfReading(kReservedMessageFormat, value));
        EXPECT_EQ(LayOutText(kUndefinedValueFormat, {value}), SnprintfReading(kUndefinedValueFormat, value));
        EXPECT_EQ(LayOutText(kUnknownCodesetFormat, {number}), SnprintfReading(kUnknownCodesetFormat, number));
        EXPECT_EQ(LayOutText(kUnknownCodingStandardFormat, {number}),
                  SnprintfReading(kUnknownCodingStandardFormat, number));
        EXPECT_EQ(LayOutText(kChannelNumberFormat, {number}), SnprintfReading(kChannelNumberFormat, number));
        EXPECT_EQ(LayOutText(kChannelLastNumberFormat, {number}), SnprintfReading(kChannelLastNumberFormat, number));
        EXPECT_EQ(LayOutText(kDateTimeFormat, {number, 1, 2, 3, 4, number}),
                  SnprintfReading(kDateTimeFormat, number, 1, 2, 3, 4, number));
        // The shifts keep the numbers in the ranges of a decoded address: 255 >> 2 is 63 and 255
        // >> 1 is 127.
        EXPECT_EQ(LayOutText(kAddressFormat, {number >> 2, number >> 1, 'R'}),
                  SnprintfReading(kAddressFormat, number >> 2, number >> 1, 'R'));
        EXPECT_EQ(LayOutText(kSequenceFormat, {number >> 1}), SnprintfReading(kSequenceFormat, number >> 1));
        // 255 * 391 is 99705, so the largest value still has five digits.
        EXPECT_EQ(LayOutText(kCallRefFormat, {'D', long{number} * 391}),
                  SnprintfReading(kCallRefFormat, 'D', long{number} * 391));
        // Multiplying by 257 repeats the octet in both halves of a 16-bit number: 0x0F gives
        // 0x0F0F and 0xFF gives 0xFFFF.
        EXPECT_EQ(LayOutText(kElementIndexFormat, {value * 257}), SnprintfReading(kElementIndexFormat, value * 257));
        EXPECT_EQ(LayOutText(kElementIdentifierFormat, {value}), SnprintfReading(kElementIdentifierFormat, value));
        EXPECT_EQ(LayOutText(kElementLengthFormat, {value}), SnprintfReading(kElementLengthFormat, value));
        // The second argument is the complement of the first, so the two always differ and an
        // exchange of them would show.
        EXPECT_EQ(LayOutText(kLayer1MessageFormat, {value, 0xFFu - value}),
                  SnprintfReading(kLayer1MessageFormat, value, 0xFFu - value));
    }
}

TEST(DecodeFormatsTest, TextsReadAsSnprintfLaysThemOut)
{
    // The lengths run from 0 over 15 and 16 to 20, on both sides of the 15-column name field.
    for (const char* text : {"", "CAUSE", "SENDING COMPLET", "NETWORK SPECIFIC", "NORMAL CALL CLEARING"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LayOutText(kElementNameFormat, {text}), SnprintfReading(kElementNameFormat, text));
        EXPECT_EQ(LayOutText(kCauseFormat, {16, text}), SnprintfReading(kCauseFormat, 16, text));
        EXPECT_EQ(LayOutText(kTeiMessageFormat, {text, 65535u, 127}),
                  SnprintfReading(kTeiMessageFormat, text, 65535u, 127));
        // Small numbers test the padding, where 65535 and 127 above fill their fields.
        EXPECT_EQ(LayOutText(kTeiMessageFormat, {text, 7u, 0}), SnprintfReading(kTeiMessageFormat, text, 7u, 0));
    }
}

}  // namespace
}  // namespace tovik::trace
