#pragma once
// The ladder picture of one call: the terminal on the left, the network on the right, one arrow per
// message with its name, its time from the call's first message and the key elements (numbers,
// channel, cause); optionally the layer-2 frames of the call's data link between them. The steps
// are laid out as text for a terminal (LadderText.h) and as an SVG picture (LadderSvg.h).

#include "analysis/Calls.h"

#include <string>
#include <vector>

namespace tovik::trace {
class CTraceBuffer;
}

namespace tovik::analysis {

class TraceAnalysis;

struct LadderStep {
    int record = -1;
    long offset = 0;          // hundredths after the call's first message
    Side from = Side::None;
    bool layer2 = false;      // a frame without a message (RR, SABME, ...)
    std::string label;        // the message name, or the frame type with N(R)/N(S)
    std::string detail;       // the key elements, empty when there are none
    int tei = -1;
};

struct CallLadder {
    int call = 0;
    std::string title;        // "Call 2: incoming, TEI 65, 2125550147 to 4085551234"
    std::string summary;      // "answered after 3.00 s, 20.00 s, (16) NORMAL CALL CLEARING"
    std::string terminal;     // "TE (TEI 65)"
    std::string network;      // "NT"
    std::vector<LadderStep> steps;
};

// The ladder of call number (1, 2, ...); empty steps when there is no such call. With layer2, the
// frames without a message on the call's link between its first and last message are included.
CallLadder BuildCallLadder(const TraceAnalysis& analysis, const trace::CTraceBuffer& buffer, int call, bool layer2);

// "+12.34": a time offset in hundredths as seconds.
std::string OffsetText(long hundredths);

}  // namespace tovik::analysis
