#pragma once
// A call's ladder as text for a terminal: a title, a summary, the two sides as columns, and one line
// per step with its time, an arrow that carries the message name, the record number and the key
// elements. Layer-2 frames are drawn with dots. Lines end with a line feed.

#include "analysis/CallLadder.h"

#include <string>

namespace tovik::analysis {

std::string LadderText(const CallLadder& ladder);

}  // namespace tovik::analysis
