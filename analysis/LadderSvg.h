#pragma once
// A call's ladder as an SVG picture, written as text: the terminal's lane on the left, the
// network's on the right, one arrow per step with the message name above it and the key elements
// under it, the time on the left and the record number on the right. Texts from the trace are
// escaped for XML; a byte of 0x80 or more becomes the character U+0080-U+00FF.

#include "analysis/CallLadder.h"

#include <string>

namespace tovik::analysis {

std::string LadderSvg(const CallLadder& ladder);

}  // namespace tovik::analysis
