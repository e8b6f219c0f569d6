#pragma once
// What a technician looks for in a trace, found record by record: each problem names its record,
// a severity and a plain sentence.
//
// Timers are judged on the records' time stamps: a poll (a command with P=1) is unanswered when
// no response with F=1 from the other side came within T200 (1 s), a SETUP when no message of
// the other side came within T303 (4 s). Both are decided by the first record stamped after the
// timer ran out, so a trace that ends earlier leaves them undecided.

#include "analysis/Calls.h"
#include "analysis/RecordFacts.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::analysis {

enum class Severity : std::uint8_t { Note, Warning, Error };
std::string_view SeverityText(Severity severity);

enum class ProblemKind : std::uint8_t {
    Layer1Deactivated,
    Layer1Lost,
    TeiAssigned,
    TeiRemoved,
    TeiChecked,
    TeiDenied,
    LinkReestablished,
    FrameReject,
    Reject,
    DisconnectedMode,
    Retransmission,
    PollUnanswered,
    SetupUnanswered,
    UnusualCause,
    IncompatibleState,
    UnknownMessage,
    CutElement,
};
inline constexpr std::size_t kProblemKindCount = 17;

Severity SeverityOf(ProblemKind kind);

struct Problem {
    int record = -1;
    ProblemKind kind = ProblemKind::UnknownMessage;
    Severity severity = Severity::Note;
    int call = 0;          // the call it concerns, 0 when none
    std::string text;
};

inline constexpr std::uint32_t kT200Hundredths = 100;
inline constexpr std::uint32_t kT303Hundredths = 400;

class ProblemFinder {
public:
    // Takes one record after the call tracker has (call: its call number or 0).
    void Add(const trace::CTraceRecord& record, int index, const RecordFacts& facts, std::uint64_t time, int call,
             const std::vector<Call>& calls);

    const std::vector<Problem>& Problems() const { return m_problems; }

private:
    struct Link {
        std::uint8_t line = 0;
        int sapi = -1;
        int tei = -1;
        bool up = false;
        bool establishing = false;
        std::array<int, 2> lastSendSeq{-1, -1};          // by side
        std::array<std::uint64_t, 2> pendingPoll{0, 0};  // id of the open poll by side, 0 for none
    };
    struct Watch {
        std::uint64_t id = 0;
        std::uint64_t deadline = 0;
        int record = -1;
        int call = 0;       // for a SETUP
        bool done = false;  // answered in time
        Side side = Side::None;
        int tei = -1;
    };

    void CheckTimers(std::uint64_t time, const std::vector<Call>& calls);
    void Layer1(int index, const RecordFacts& facts);
    void TeiManagement(int index, const RecordFacts& facts);
    void DataLink(int index, const RecordFacts& facts, std::uint64_t time);
    void Layer3(const trace::CTraceRecord& record, int index, const RecordFacts& facts, std::uint64_t time, int call);
    Link& LinkOf(const RecordFacts& facts);
    void ForgetLinks(std::uint8_t line, int tei);
    void Report(int index, ProblemKind kind, std::string text, int call = 0);

    std::vector<Problem> m_problems;
    std::vector<Link> m_links;                  // few: one per TEI in use
    std::vector<int> m_layer1Active;            // by line: -1 unknown, 0 inactive, 1 active
    std::deque<Watch> m_polls;                  // in deadline order
    std::deque<Watch> m_setups;                 // in deadline order
    std::uint64_t m_nextPollId = 1;
    std::vector<bool> m_causeReported;          // by call number: its unusual cause was reported
};

}  // namespace tovik::analysis
