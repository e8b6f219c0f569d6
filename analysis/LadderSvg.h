#pragma once
// A call's ladder as an SVG picture, written as text: the terminal's lane on the left, the
// network's on the right, one arrow per step with the message name above it and the key elements
// under it, the time on the left and the record's label on the right. Texts from the trace are
// escaped for XML; a byte of 0x80 or more becomes the character U+0080-U+00FF.

#include "analysis/CallLadder.h"

#include <functional>
#include <string>

namespace tovik::analysis {

// The label of a step's record: by default "#" and its index in the trace ("#82").
using RecordLabel = std::function<std::string(int record)>;

std::string LadderSvg(const CallLadder& ladder, const RecordLabel& label = {});

}  // namespace tovik::analysis
