/*
 * Lays a ladder out in fixed columns for a monospaced display. LadderText writes title, summary
 * and a header with the side names, then one line per step, with Arrow supplying the part between
 * the bars. The widths and kLineFormat depend on each other and must change together.
 */
#include "analysis/LadderText.h"

#include "platform/TextFormat.h"

namespace tovik::analysis {
namespace {

constexpr std::size_t kTimeWidth = 9;     // "+1234.56" and a blank
constexpr std::size_t kArrowWidth = 40;   // between the two bars
constexpr char kLineFormat[] = "%8s |%s|  #%d%s%s\n";
constexpr char kMessageShaft = '-';
constexpr char kFrameShaft = '.';

// The label as one line: no blanks or line feeds around it (the unknown-protocol text has both).
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The label is cut to 34 characters, 36 with its blanks, so at least two shaft characters remain
// at each end and the arrowhead is not overwritten. " SETUP " has 7 and starts at (40 - 7) / 2 =
// 16.
std::string Arrow(const LadderStep& step)
{
    const char shaft = step.layer2 ? kFrameShaft : kMessageShaft;
    std::string arrow(kArrowWidth, shaft);
    const bool toNetwork = step.from != Side::Network;
    if (toNetwork)
        arrow.back() = '>';
    else
        arrow.front() = '<';
    std::string label(Trimmed(step.label));
    if (label.size() > kArrowWidth - 6)
        label.resize(kArrowWidth - 6);
    if (!label.empty()) {
        label = " " + label + " ";
        arrow.replace((kArrowWidth - label.size()) / 2, label.size(), label);
    }
    return arrow;
}

}  // namespace

std::string LadderText(const CallLadder& ladder)
{
    std::string text = ladder.title + "\n" + ladder.summary + "\n\n";
    // The side names over their bars.
    std::string header(kTimeWidth, ' ');
    header += ladder.terminal;
    // The right bar stands in column 9 + 40 + 1 = 50, counted from 0. "NT" is set to end there, in
    // columns 49 and 50; if the terminal's name reaches too far, a single blank separates them.
    const std::size_t networkColumn = kTimeWidth + kArrowWidth + 1;
    if (header.size() + 1 < networkColumn + 1 - ladder.network.size())
        header.resize(networkColumn + 1 - ladder.network.size(), ' ');
    else
        header += ' ';
    header += ladder.network;
    text += header + "\n";
    for (const LadderStep& step : ladder.steps) {
        const std::string offset = OffsetText(step.offset);
        platform::AppendFormat(text, kLineFormat, offset.c_str(), Arrow(step).c_str(), step.record, step.detail.empty() ? "" : "  ",
                     step.detail.c_str());
    }
    return text;
}

}  // namespace tovik::analysis
