#pragma once
// Q.931 calls put together from the messages of a trace, record by record.
//
// A call is keyed by its link and call reference: the line, the TEI of a SAPI 0 link, the call
// reference value and the side that chose it. The flag of each message says which side that is
// (flag 0: the sender chose it; flag 1: the receiver did), so both directions of one call meet
// under one key. A SETUP that the network offers to every terminal (a UI frame on TEI 127) opens
// a call under the broadcast TEI; the first message of a terminal with the same call reference
// joins that call, and the terminal that sends CONNECT becomes the call's terminal. Messages
// with the dummy or the global call reference (value 0) belong to no call.
//
// A call ends with RELEASE COMPLETE; a later SETUP under the same key opens a new call, while a
// SETUP sent again before that (T303 expired) stays in the same call.
//
// Outcome, from the first clearing message (DISCONNECT, RELEASE or RELEASE COMPLETE): answered
// when CONNECT came first, otherwise rejected when the called side or the network cleared it and
// abandoned when the calling side did; in progress until then. The cause is that of the first
// clearing message with a cause element.

#include "analysis/RecordFacts.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovik::analysis {

// A stored configuration of one logical terminal, as plain texts (the directory number may be
// formatted: only its digits count).
struct ConfiguredTerminal {
    std::string directoryNumber;
    std::string spid;
};

enum class CallDirection : std::uint8_t {
    FromNetwork,   // incoming: the network chose the call reference
    FromTerminal,  // outgoing
};

enum class CallOutcome : std::uint8_t { InProgress, Answered, Rejected, Abandoned };

// The moments of a call that the table shows.
enum class CallMoment : std::uint8_t { Setup, Alerting, Connect, Disconnect, ReleaseComplete };
inline constexpr std::size_t kCallMomentCount = 5;

std::string_view CallDirectionText(CallDirection direction);
std::string_view CallOutcomeText(CallOutcome outcome);
std::string_view CallMomentText(CallMoment moment);

struct CallTime {
    int record = -1;          // -1: not seen
    std::uint64_t time = 0;   // hundredths of a second on the trace's clock
};

struct Call {
    int number = 0;           // 1, 2, ... in the order the calls appeared
    CallDirection direction = CallDirection::FromNetwork;
    std::uint8_t line = 0;
    int tei = -1;             // the terminal's TEI; 127 while a broadcast SETUP has no answer
    int terminal = -1;        // index into the configured terminals, -1 when none matches
    long callRefValue = -1;
    std::string callingNumber;
    std::string calledNumber;
    std::string bearerCapability;
    std::string channel;      // the last channel identification (the network's choice)
    std::array<CallTime, kCallMomentCount> moments{};
    CallTime release;         // the first RELEASE
    CallTime firstAnswer;     // the first message of the other side after SETUP
    CallOutcome outcome = CallOutcome::InProgress;
    Side clearedBy = Side::None;
    int cause = -1;           // value of the clearing cause, -1 when none was given
    bool released = false;    // RELEASE COMPLETE seen
    std::vector<int> records; // every record of the call, in trace order

    const CallTime& At(CallMoment moment) const { return moments[static_cast<std::size_t>(moment)]; }
    Side CallingSide() const { return direction == CallDirection::FromNetwork ? Side::Network : Side::Terminal; }
    // SETUP to CONNECT, and CONNECT to the first clearing message, in hundredths; -1 when unknown.
    long SetupTime() const;
    long Duration() const;
    // The system's text for the cause, empty when there is none.
    std::string_view CauseText() const;
};

class CallTracker {
public:
    explicit CallTracker(std::vector<ConfiguredTerminal> terminals = {});

    // Takes one record; returns the number of the call it belongs to, or 0.
    int Add(const trace::CTraceRecord& record, int index, const RecordFacts& facts, std::uint64_t time);

    const std::vector<Call>& Calls() const { return m_calls; }
    const std::vector<ConfiguredTerminal>& Terminals() const { return m_terminals; }
    // Room for this many calls, so that they are not moved as they come.
    void Reserve(std::size_t calls) { m_calls.reserve(calls); }

private:
    struct Key {
        std::uint8_t line;
        std::uint8_t tei;
        std::uint8_t chosenBy;
        std::uint32_t value;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    int FindOrOpen(const RecordFacts& facts, Side chosenBy);
    int Open(const RecordFacts& facts, Side chosenBy);
    void TakeMessage(Call& call, const trace::CTraceRecord& record, int index, const RecordFacts& facts, std::uint64_t time);
    void TakeSetup(Call& call, const trace::CTraceRecord& record);
    void TakeClearing(Call& call, const trace::CTraceRecord& record, const RecordFacts& facts);
    void MatchTerminal(Call& call);
    void LearnSpid(const trace::CTraceRecord& record, const RecordFacts& facts);
    static Key MakeKey(const RecordFacts& facts, int tei, Side chosenBy);

    std::vector<ConfiguredTerminal> m_terminals;
    std::vector<std::string> m_terminalDigits;     // the directory numbers' digits
    std::vector<Call> m_calls;
    std::unordered_map<Key, int, KeyHash> m_open;  // key -> index into m_calls
    std::unordered_map<int, int> m_teiTerminal;    // line * 128 + TEI -> configured terminal
};

}  // namespace tovik::analysis
