#pragma once
// A filter over the records of a trace, written as one line of text and compiled once:
//
//   expression := term { ["and" | "or"] term }      "and" binds tighter than "or"; two terms
//   term       := "not" term | "(" expression ")"    side by side mean "and"
//               | field ("=" | "!=") value | word
//   field      := crv | tei | sapi | msg | src | cause | call | frame
//   word       := letters, digits and - _ . : / # ' * (or a "quoted text" with blanks)
//
//   crv=D00001  the call reference as shown (crv=1: the value with either flag)
//   tei=64, sapi=0          the address
//   msg=SETUP, msg="RELEASE COMPLETE"   the message name (case does not matter)
//   src=NT, src=TE          the side that sent the frame
//   cause=17                a cause element with that value
//   call=3                  a record of the third call (needs the trace's analysis)
//   frame=RR                the frame type
//   busy, "user busy"       a word found (case does not matter) in the message text or in the
//                           mnemonic of one of the record's elements
//
// Keywords and field names do not depend on case. An empty expression lets every record pass. A
// bad expression gives the offset (0-based, in characters) where it goes wrong and why.

#include "analysis/RecordFacts.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::analysis {

class TraceAnalysis;

struct FilterError {
    std::size_t offset = 0;
    std::string message;
};

class TraceFilter {
public:
    // Compiles text; nothing when it is bad, and then error (when given) says where and why.
    static std::optional<TraceFilter> Compile(std::string_view text, FilterError* error = nullptr);

    TraceFilter();
    ~TraceFilter();
    TraceFilter(TraceFilter&&) noexcept;
    TraceFilter& operator=(TraceFilter&&) noexcept;

    // Whether the record passes. analysis gives the calls for call=N (without it no record is in
    // a call); facts, when given, are the record's facts already read.
    bool Matches(const trace::CTraceRecord& record, int index, const TraceAnalysis* analysis = nullptr,
                 const RecordFacts* facts = nullptr) const;
    bool PassesEverything() const;
    // Whether the filter looks at calls (and so changes as the analysis learns more).
    bool UsesCalls() const;

    struct Node;

private:
    explicit TraceFilter(std::vector<Node> program);

    std::vector<Node> m_program;  // postfix
};

}  // namespace tovik::analysis
