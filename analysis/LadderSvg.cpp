/*
 * Draws a ladder as SVG by appending formatted fragments to one string from top to bottom.
 * LadderSvg derives the picture's height from the number of steps, writes the headings and the two
 * lanes, then moves down a fixed distance for each arrow with its texts. Texts from the ladder and
 * the label callback pass through Escaped and enter as arguments, not as part of a format, so a
 * percent sign in them is harmless.
 */
#include "analysis/LadderSvg.h"

#include "platform/TextFormat.h"

namespace tovik::analysis {
namespace {

constexpr int kWidth = 760;
constexpr int kTerminalLane = 150;
constexpr int kNetworkLane = 590;
constexpr int kTop = 96;         // the first arrow
// Has to hold a step's texts: the detail sits 14 below its arrow and the next label 35 below, so a
// smaller step would push them together.
constexpr int kStepHeight = 40;
constexpr int kBottomMargin = 24;
constexpr int kTimeColumn = 16;
constexpr int kRecordColumn = kNetworkLane + 14;

// Takes width and height three times: for the picture, the view box and the white background.
constexpr char kHeadFormat[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
    "font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">\n"
    "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"white\"/>\n";
constexpr char kTitleFormat[] = "<text x=\"%d\" y=\"20\" font-size=\"14\" font-weight=\"bold\">%s</text>\n"
                                "<text x=\"%d\" y=\"38\" fill=\"#444\">%s</text>\n";
constexpr char kLaneFormat[] =
    "<text x=\"%d\" y=\"66\" text-anchor=\"middle\" font-weight=\"bold\">%s</text>\n"
    "<line x1=\"%d\" y1=\"74\" x2=\"%d\" y2=\"%d\" stroke=\"#888\" stroke-width=\"2\"/>\n";
// The shaft, then the head as a triangle (drawn, not a marker, so that every renderer shows it).
constexpr char kArrowFormat[] =
    "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#1f3a5f\" stroke-width=\"1.5\"%s/>\n"
    "<polygon points=\"%d,%d %d,%d %d,%d\" fill=\"#1f3a5f\"/>\n";
// Length of the arrowhead along the shaft, and how far it spreads above and below it.
constexpr int kHeadLength = 10;
constexpr int kHeadHalfWidth = 4;
// Goes straight into a tag after another attribute, so the leading blank is needed;
// kFrameLabelStyle works the same way.
constexpr char kDashed[] = " stroke-dasharray=\"4 3\"";
constexpr char kLabelFormat[] = "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\"%s>%s</text>\n";
constexpr char kFrameLabelStyle[] = " fill=\"#666\" font-size=\"11\"";
constexpr char kDetailFormat[] = "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" fill=\"#555\" font-size=\"10\">%s</text>\n";
constexpr char kTimeFormat[] = "<text x=\"%d\" y=\"%d\" fill=\"#444\">%s s</text>\n";
constexpr char kRecordFormat[] = "<text x=\"%d\" y=\"%d\" fill=\"#888\" font-size=\"10\">%s</text>\n";
constexpr char kTail[] = "</svg>\n";

// XML character data; a byte of 0x80 or more is the Latin-1 character of that value, in UTF-8.
std::string Escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // char may be signed, so the range tests need the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': break;
        default:
            if (byte >= 0x80) {
                // Two bytes are enough up to 0xFF: 0xE9 becomes 0xC3 0xA9.
                out += static_cast<char>(0xC0 | (byte >> 6));
                out += static_cast<char>(0x80 | (byte & 0x3F));
            } else if (byte < 0x20) {
                out += ' ';  // control characters are not allowed in XML 1.0
            } else {
                out += c;
            }
        }
    }
    return out;
}

}  // namespace

std::string LadderSvg(const CallLadder& ladder, const RecordLabel& label)
{
    // Three steps give 96 + 3 * 40 + 24 = 240, with the last arrow at 176 and the lanes ending at
    // 228.
    const int height = kTop + static_cast<int>(ladder.steps.size()) * kStepHeight + kBottomMargin;
    std::string svg = platform::FormatText(kHeadFormat, kWidth, height, kWidth, height, kWidth, height);
    platform::AppendFormat(svg, kTitleFormat, kTimeColumn, Escaped(ladder.title).c_str(), kTimeColumn,
                 Escaped(ladder.summary).c_str());
    const int laneEnd = height - kBottomMargin / 2;
    // The lane's x is passed three times, for the name and for both ends of the line, which keeps
    // the line vertical.
    platform::AppendFormat(svg, kLaneFormat, kTerminalLane, Escaped(ladder.terminal).c_str(), kTerminalLane, kTerminalLane,
                 laneEnd);
    platform::AppendFormat(svg, kLaneFormat, kNetworkLane, Escaped(ladder.network).c_str(), kNetworkLane, kNetworkLane, laneEnd);
    const int middle = (kTerminalLane + kNetworkLane) / 2;
    int y = kTop;
    for (const LadderStep& step : ladder.steps) {
        // A step whose side is None is drawn from the terminal, as in LadderText.
        const bool toNetwork = step.from != Side::Network;
        const int from = toNetwork ? kTerminalLane : kNetworkLane;
        const int to = toNetwork ? kNetworkLane - 1 : kTerminalLane + 1;
        // The shaft stops where the head begins, so it does not show through the tip. Towards the
        // network it runs from 150 to 579 with the tip at 589; the other way it runs from 590 to
        // 161 with the tip at 151.
        const int back = toNetwork ? to - kHeadLength : to + kHeadLength;
        platform::AppendFormat(svg, kArrowFormat, from, y, back, y, step.layer2 ? kDashed : "", to, y, back,
                               y - kHeadHalfWidth, back, y + kHeadHalfWidth);
        platform::AppendFormat(svg, kLabelFormat, middle, y - 5, step.layer2 ? kFrameLabelStyle : "",
                     Escaped(step.label).c_str());
        if (!step.detail.empty())
            platform::AppendFormat(svg, kDetailFormat, middle, y + 14, Escaped(step.detail).c_str());
        platform::AppendFormat(svg, kTimeFormat, kTimeColumn, y + 4, OffsetText(step.offset).c_str());
        // An empty std::function tests false, which selects the default "#82" form. The callback's
        // result is escaped like the other texts.
        const std::string record = label ? label(step.record) : platform::FormatText("#%d", step.record);
        platform::AppendFormat(svg, kRecordFormat, kRecordColumn, y + 4, Escaped(record).c_str());
        y += kStepHeight;
    }
    svg += kTail;
    return svg;
}

}  // namespace tovik::analysis
