/*
 * Sorts the layer-3 messages of a trace into calls and derives each call's times, outcome, cause
 * and configured terminal. Add filters a record, finds or opens its call through FindOrOpen, and
 * lets TakeMessage update that call. Records must be added in trace order, because first
 * occurrences are kept and the state of earlier calls decides where a message goes. Calls are
 * referred to by index, as the vector may move them when it grows. MatchTerminal and LearnSpid
 * share a table that remembers which configured terminal uses which TEI on a line.
 */
#include "analysis/Calls.h"

#include "trace/ProtocolTables.h"

#include <algorithm>

namespace tovik::analysis {

using namespace tovik::trace;
namespace {

// The SPID element that National ISDN-1 terminals send in INFORMATION; the decoders' element
// table does not name it, so its octets are read as the record holds them.
constexpr std::uint8_t kIeSpid = 0x3A;

constexpr int kTeisPerLine = 128;

// The enum values index these three tables directly, so the texts must stay in the order of
// CallDirection, CallOutcome and CallMoment.
constexpr std::string_view kDirectionTexts[] = {"incoming", "outgoing"};
constexpr std::string_view kOutcomeTexts[] = {"in progress", "answered", "rejected", "abandoned"};
constexpr std::string_view kMomentTexts[] = {"SETUP", "ALERTING", "CONNECT", "DISCONNECT", "RELEASE COMPLETE"};

// Drops formatting before numbers are compared: "(408) 555-1234" becomes "4085551234".
std::string Digits(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    }
    return digits;
}

// Numbers match when one ends with the other (a local number against the full one), with at least
// seven digits in common.
bool SameNumber(std::string_view a, std::string_view b)
{
    constexpr std::size_t kLocalDigits = 7;
    // Short numbers must be equal, so "234" does not match "5551234". Two empty numbers do not
    // match either; otherwise a call without a number would be given to a terminal without one.
    if (a.size() < kLocalDigits || b.size() < kLocalDigits)
        return a == b && !a.empty();
    return a.size() <= b.size() ? b.ends_with(a) : a.ends_with(b);
}

bool IsClearing(int type)
{
    return type == static_cast<int>(kMessageDisconnect) || type == static_cast<int>(kMessageRelease) ||
           type == static_cast<int>(kMessageReleaseComplete);
}

std::string ElementText(const CTraceRecord& record, std::uint8_t identifier)
{
    const CDecodedElement* element = FindElement(record, identifier);
    return element ? std::string(element->MnemonicView()) : std::string();
}

// Keeps the first occurrence: a repeated SETUP does not move the start of the call.
void Stamp(CallTime& moment, int index, std::uint64_t time)
{
    if (moment.record < 0)
        moment = CallTime{index, time};
}

}  // namespace

std::string_view CallDirectionText(CallDirection direction)
{
    return kDirectionTexts[static_cast<std::size_t>(direction)];
}

std::string_view CallOutcomeText(CallOutcome outcome)
{
    return kOutcomeTexts[static_cast<std::size_t>(outcome)];
}

std::string_view CallMomentText(CallMoment moment)
{
    return kMomentTexts[static_cast<std::size_t>(moment)];
}

// With SETUP at 1000 and CONNECT at 1300 the result is 300. Either one missing gives -1, which
// callers test before showing the time.
long Call::SetupTime() const
{
    const CallTime& setup = At(CallMoment::Setup);
    const CallTime& connect = At(CallMoment::Connect);
    if (setup.record < 0 || connect.record < 0)
        return -1;
    return static_cast<long>(connect.time - setup.time);
}

// Takes the earliest of DISCONNECT, RELEASE and RELEASE COMPLETE, as a call may lack some of them.
// CONNECT at 1300, DISCONNECT at 3300 and RELEASE at 3320 give 2000.
long Call::Duration() const
{
    const CallTime& connect = At(CallMoment::Connect);
    if (connect.record < 0)
        return -1;
    // The call lasts until its first clearing message.
    long end = -1;
    for (CallMoment moment : {CallMoment::Disconnect, CallMoment::ReleaseComplete}) {
        const CallTime& at = At(moment);
        if (at.record >= 0 && (end < 0 || static_cast<long>(at.time) < end))
            end = static_cast<long>(at.time);
    }
    // RELEASE is kept in its own field and not among the moments, so the loop above does not cover
    // it.
    if (release.record >= 0 && (end < 0 || static_cast<long>(release.time) < end))
        end = static_cast<long>(release.time);
    return end < 0 ? -1 : end - static_cast<long>(connect.time);
}

std::string_view Call::CauseText() const
{
    // The trace:: prefix is needed because inside this member the plain name CauseText finds the
    // member itself.
    return cause < 0 ? std::string_view() : trace::CauseText(static_cast<unsigned>(cause));
}

// Shifts the fields apart before mixing them: a TEI of at most 127 fills bits 2 to 8 and the line
// starts at bit 9. Keys that still share a hash are told apart by Key's equality.
std::size_t CallTracker::KeyHash::operator()(const Key& key) const
{
    return (static_cast<std::size_t>(key.value) << 16) ^ (static_cast<std::size_t>(key.line) << 9) ^
           (static_cast<std::size_t>(key.tei) << 2) ^ key.chosenBy;
}

CallTracker::CallTracker(std::vector<ConfiguredTerminal> terminals) : m_terminals(std::move(terminals))
{
    // Reads the member because the parameter has been moved from. The digits stay parallel to
    // m_terminals, so an index into one is valid for the other.
    for (const ConfiguredTerminal& terminal : m_terminals)
        m_terminalDigits.push_back(Digits(terminal.directoryNumber));
}

// The TEI is a separate argument so that a terminal's message can also be looked up under the
// broadcast TEI.
CallTracker::Key CallTracker::MakeKey(const RecordFacts& facts, int tei, Side chosenBy)
{
    return Key{facts.line, static_cast<std::uint8_t>(tei), static_cast<std::uint8_t>(chosenBy),
               static_cast<std::uint32_t>(facts.callRefValue)};
}

int CallTracker::Add(const CTraceRecord& record, int index, const RecordFacts& facts, std::uint64_t time)
{
    if (facts.kind != RecordKind::Frame || !facts.hasLayer3 || facts.sapi != kSapiCallControl || facts.tei < 0)
        return 0;
    // Comes before the call reference check, so a SPID is learned even from an INFORMATION message
    // that belongs to no call.
    if (facts.messageType == static_cast<int>(kMessageInformation) && facts.side == Side::Terminal)
        LearnSpid(record, facts);
    if (!facts.callRefPresent || facts.callRefValue <= 0)
        return 0;
    // Flag 0: the sender chose the call reference.
    const Side chosenBy = facts.callRefFlag ? OtherSide(facts.side) : facts.side;
    // The reference is taken only after this lookup, because opening a call may reallocate
    // m_calls.
    const int at = FindOrOpen(facts, chosenBy);
    Call& call = m_calls[static_cast<std::size_t>(at)];
    TakeMessage(call, record, index, facts, time);
    return call.number;
}

// Tries in turn an unreleased call under the exact key, an unreleased broadcast call, and a
// released call under the exact key. A SETUP skips the last two, so after RELEASE COMPLETE it
// opens a new call. A message other than SETUP that matches nothing also opens a call, for example
// when the trace begins in mid-call.
int CallTracker::FindOrOpen(const RecordFacts& facts, Side chosenBy)
{
    const bool setup = facts.messageType == static_cast<int>(kMessageSetup);
    const Key key = MakeKey(facts, facts.tei, chosenBy);
    auto found = m_open.find(key);
    if (found != m_open.end() && !m_calls[static_cast<std::size_t>(found->second)].released)
        return found->second;
    // A terminal answering a SETUP that the network offered to all of them joins that call.
    if (facts.tei != kTeiBroadcast && chosenBy == Side::Network && !setup) {
        auto offered = m_open.find(MakeKey(facts, kTeiBroadcast, chosenBy));
        if (offered != m_open.end() && !m_calls[static_cast<std::size_t>(offered->second)].released) {
            Call& call = m_calls[static_cast<std::size_t>(offered->second)];
            // Only the first terminal to answer sets the TEI here. If TEI 65 and then TEI 66
            // answer, both join but the call stays on 65 until a CONNECT says otherwise.
            if (call.tei == kTeiBroadcast) {
                call.tei = facts.tei;
                MatchTerminal(call);
            }
            // Gives the terminal's own key the same index, so its next message is found at once.
            // Assigning also replaces an entry left by an earlier, released call with the same
            // reference.
            m_open.insert_or_assign(key, offered->second);
            return offered->second;
        }
    }
    // A late message of a call that has ended still belongs to it.
    if (found != m_open.end() && !setup)
        return found->second;
    const int at = Open(facts, chosenBy);
    m_open.insert_or_assign(key, at);
    return at;
}

// Returns the index, which is one less than the call number, so the numbering holds as long as
// calls are only appended.
int CallTracker::Open(const RecordFacts& facts, Side chosenBy)
{
    Call call;
    call.number = static_cast<int>(m_calls.size()) + 1;
    call.direction = chosenBy == Side::Network ? CallDirection::FromNetwork : CallDirection::FromTerminal;
    call.line = facts.line;
    call.tei = facts.tei;
    call.callRefValue = facts.callRefValue;
    m_calls.push_back(std::move(call));
    return static_cast<int>(m_calls.size()) - 1;
}

void CallTracker::TakeMessage(Call& call, const CTraceRecord& record, int index, const RecordFacts& facts,
                              std::uint64_t time)
{
    call.records.push_back(index);
    const int type = facts.messageType;
    const bool fromCaller = facts.side == call.CallingSide();
    // Messages from the other side count as an answer only once a SETUP has been seen.
    if (!fromCaller && call.At(CallMoment::Setup).record >= 0)
        Stamp(call.firstAnswer, index, time);
    // After CONNECT, the messages of terminals that were not chosen do not change the call.
    const bool chosenTerminal = call.tei == facts.tei || facts.tei == kTeiBroadcast || call.tei == kTeiBroadcast;
    const auto stamp = [&](CallMoment moment) {
        Stamp(call.moments[static_cast<std::size_t>(moment)], index, time);
    };
    if (type == static_cast<int>(kMessageSetup)) {
        stamp(CallMoment::Setup);
        TakeSetup(call, record);
    } else if (type == static_cast<int>(kMessageAlerting)) {
        stamp(CallMoment::Alerting);
    } else if (type == static_cast<int>(kMessageConnect)) {
        // The first CONNECT settles the terminal: if TEI 65 alerted first but 66 connects, the
        // call moves to 66 and its configured terminal is looked up again. A later CONNECT from
        // another TEI changes nothing here.
        if (call.At(CallMoment::Connect).record < 0 && call.tei != facts.tei) {
            call.tei = facts.tei;
            MatchTerminal(call);
        }
        // The clearing branches below need chosenTerminal: with the call on TEI 65, a RELEASE
        // COMPLETE from TEI 66 is listed among the records but does not end the call.
        stamp(CallMoment::Connect);
    } else if (type == static_cast<int>(kMessageDisconnect) && chosenTerminal) {
        stamp(CallMoment::Disconnect);
    } else if (type == static_cast<int>(kMessageRelease) && chosenTerminal) {
        Stamp(call.release, index, time);
    } else if (type == static_cast<int>(kMessageReleaseComplete) && chosenTerminal) {
        stamp(CallMoment::ReleaseComplete);
        // From here on FindOrOpen gives a new SETUP under this key a call of its own.
        call.released = true;
    }
    if (type == static_cast<int>(kMessageCallProceeding) || type == static_cast<int>(kMessageConnect) ||
        type == static_cast<int>(kMessageAlerting) || type == static_cast<int>(kMessageSetupAcknowledge)) {
        // The last channel given wins and may replace the one from SETUP; a message without the
        // element leaves it alone.
        std::string channel = ElementText(record, kIeChannelIdentification);
        if (!channel.empty())
            call.channel = std::move(channel);
    }
    if (IsClearing(type) && chosenTerminal)
        TakeClearing(call, record, facts);
}

void CallTracker::TakeSetup(Call& call, const CTraceRecord& record)
{
    const int count = record.GetElementCount();
    for (int i = 0; i < count; ++i) {
        const CDecodedElement& element = *record.GetElementAt(i);
        if (element.NameView().empty())
            continue;
        std::string* field = nullptr;
        switch (ElementIdentifier(element)) {
        case kIeCallingPartyNumber: field = &call.callingNumber; break;
        case kIeCalledPartyNumber: field = &call.calledNumber; break;
        case kIeBearerCapability: field = &call.bearerCapability; break;
        case kIeChannelIdentification: field = &call.channel; break;
        default: break;
        }
        // Fills only empty fields, so a repeated SETUP or a second element of the same kind does
        // not overwrite the first value.
        if (field && field->empty())
            *field = std::string(element.MnemonicView());
    }
    // Has to follow the loop, since matching may need the numbers just read.
    MatchTerminal(call);
}

// Side and outcome come from the first clearing message, but the cause may come from a later one.
// If the network clears an incoming call before CONNECT it is abandoned, since the network is the
// calling side; if the terminal does, it is rejected.
void CallTracker::TakeClearing(Call& call, const CTraceRecord& record, const RecordFacts& facts)
{
    if (call.clearedBy == Side::None) {
        call.clearedBy = facts.side;
        if (call.At(CallMoment::Connect).record >= 0)
            call.outcome = CallOutcome::Answered;
        else
            call.outcome = facts.side == call.CallingSide() ? CallOutcome::Abandoned : CallOutcome::Rejected;
    }
    if (call.cause < 0)
        call.cause = RecordCause(record);
}

void CallTracker::MatchTerminal(Call& call)
{
    // A link already known, by SPID or by an earlier match, takes priority over the numbers. TEI
    // 127 is left out because it is shared by all terminals.
    if (call.tei >= 0 && call.tei != kTeiBroadcast) {
        auto known = m_teiTerminal.find(call.line * kTeisPerLine + call.tei);
        if (known != m_teiTerminal.end()) {
            call.terminal = known->second;
            return;
        }
    }
    // The terminal's own number: the called one of an incoming call, the calling one otherwise.
    const std::string digits =
        Digits(call.direction == CallDirection::FromNetwork ? call.calledNumber : call.callingNumber);
    // Clears an earlier match, as the TEI may have changed since. The first configured terminal
    // whose number matches wins.
    call.terminal = -1;
    for (std::size_t i = 0; i < m_terminalDigits.size(); ++i) {
        if (SameNumber(digits, m_terminalDigits[i])) {
            call.terminal = static_cast<int>(i);
            break;
        }
    }
    // Remembers the match for the link, so later calls on this TEI find their terminal even
    // without a usable number. A failed match is not stored and is tried again next time.
    if (call.terminal >= 0 && call.tei >= 0 && call.tei != kTeiBroadcast)
        m_teiTerminal[call.line * kTeisPerLine + call.tei] = call.terminal;
}

void CallTracker::LearnSpid(const CTraceRecord& record, const RecordFacts& facts)
{
    const CDecodedElement* element = FindElement(record, kIeSpid);
    if (!element || m_terminals.empty())
        return;
    const std::span<const std::uint8_t> octets = ElementContents(record, *element);
    const std::string spid = Digits(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
    for (std::size_t i = 0; i < m_terminals.size(); ++i) {
        // An empty SPID is refused, since it would equal that of a terminal configured without
        // one. A match overwrites what was known about this TEI.
        if (!spid.empty() && Digits(m_terminals[i].spid) == spid) {
            m_teiTerminal[facts.line * kTeisPerLine + facts.tei] = static_cast<int>(i);
            return;
        }
    }
}

}  // namespace tovik::analysis
