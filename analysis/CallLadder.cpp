/*
 * Turns one tracked call into headings and a list of steps, leaving the text and SVG writers only
 * the layout. BuildCallLadder picks the call by number, composes its title, summary and side
 * names, then walks the trace from the call's first record to its last. The facts read from a
 * record decide whether a frame lying between the call's messages is shown, and StepOf then
 * chooses the label and detail for a message or a bare frame. The call's record list must be in
 * ascending order, because a single cursor follows it during the walk.
 */
#include "analysis/CallLadder.h"

#include "analysis/TraceAnalysis.h"
#include "platform/LineLayout.h"
#include "platform/TextFormat.h"
#include "trace/CTraceBuffer.h"
#include "trace/ProtocolTables.h"

#include <algorithm>

namespace tovik::analysis {

using namespace tovik::trace;
using platform::AppendFormat;
using platform::FormatText;

namespace {

constexpr char kTitleFormat[] = "Call %d: %s, TEI %d";
constexpr char kNumbersFormat[] = ", %s to %s";
constexpr char kTerminalFormat[] = "TE (TEI %d)";
constexpr char kTerminalConfiguredFormat[] = "TE (TEI %d, %s)";
constexpr char kSetupTimeFormat[] = ", set up in %s s";
constexpr char kDurationFormat[] = ", lasted %s s";
constexpr char kClearedFormat[] = ", cleared by the %s";
constexpr std::string_view kCauseJoin = " with ";
constexpr char kOffsetFormat[] = "+%ld.%02ld";
constexpr char kSequenceFormat[] = "N(R) %d";
constexpr char kSendSequenceFormat[] = "N(S) %d, N(R) %d";
constexpr char kOtherTeiFormat[] = "TEI %d";
constexpr std::string_view kUnknownNumber = "?";
constexpr std::string_view kDetailSeparator = ", ";

const char* SideWord(Side side)
{
    return side == Side::Terminal ? "terminal" : "network";
}

// Skips an empty part, so callers can pass the text of an absent element untested and no stray
// separator appears: "", "B1" and "" leave just "B1".
void AppendDetail(std::string& detail, std::string_view part)
{
    if (part.empty())
        return;
    if (!detail.empty())
        detail.append(kDetailSeparator);
    detail.append(part);
}

std::string Mnemonic(const CTraceRecord& record, std::uint8_t identifier)
{
    const CDecodedElement* element = FindElement(record, identifier);
    return element ? std::string(element->MnemonicView()) : std::string();
}

std::string MessageDetail(const CTraceRecord& record, const RecordFacts& facts)
{
    std::string detail;
    // A negative message type would become a huge unsigned value here and take the default branch.
    switch (static_cast<unsigned>(facts.messageType)) {
    case kMessageSetup: {
        const std::string calling = Mnemonic(record, kIeCallingPartyNumber);
        const std::string called = Mnemonic(record, kIeCalledPartyNumber);
        if (!calling.empty())
            AppendDetail(detail, "from " + calling);
        if (!called.empty())
            AppendDetail(detail, "to " + called);
        AppendDetail(detail, Mnemonic(record, kIeBearerCapability));
        AppendDetail(detail, Mnemonic(record, kIeChannelIdentification));
        break;
    }
    case kMessageCallProceeding:
    case kMessageSetupAcknowledge:
    case kMessageAlerting:
    case kMessageConnect: AppendDetail(detail, Mnemonic(record, kIeChannelIdentification)); break;
    case kMessageDisconnect:
    case kMessageRelease:
    case kMessageReleaseComplete:
    case kMessageStatus:
        AppendDetail(detail, Mnemonic(record, kIeCause));
        AppendDetail(detail, Mnemonic(record, kIeCallState));
        break;
    default: AppendDetail(detail, Mnemonic(record, kIeCause)); break;
    }
    return detail;
}

// A negative sequence number counts as absent. Both present give "N(S) 3, N(R) 5", N(R) alone
// gives "N(R) 5", and anything else gives an empty detail.
std::string FrameDetail(const RecordFacts& facts)
{
    if (facts.sendSeq >= 0 && facts.recvSeq >= 0)
        return FormatText(kSendSequenceFormat, facts.sendSeq, facts.recvSeq);
    if (facts.recvSeq >= 0)
        return FormatText(kSequenceFormat, facts.recvSeq);
    return {};
}

LadderStep StepOf(const CTraceRecord& record, int index, const RecordFacts& facts, long offset)
{
    LadderStep step;
    step.record = index;
    step.offset = offset;
    step.from = facts.side;
    step.tei = facts.tei;
    step.layer2 = !facts.hasLayer3;
    if (step.layer2) {
        step.label = std::string(record.TextView(SummaryText::FrameType));
        step.detail = FrameDetail(facts);
    } else {
        step.label = std::string(record.TextView(SummaryText::Message));
        step.detail = MessageDetail(record, facts);
    }
    return step;
}

// Adds only what is known: the times are -1 and clearedBy is Side::None otherwise. OffsetText puts
// a plus sign in front, which substr(1) cuts off, so a setup time of 300 reads "set up in 3.00 s".
std::string Summary(const Call& call)
{
    std::string summary(CallOutcomeText(call.outcome));
    if (call.SetupTime() >= 0)
        AppendFormat(summary, kSetupTimeFormat, OffsetText(call.SetupTime()).substr(1).c_str());
    if (call.Duration() >= 0)
        AppendFormat(summary, kDurationFormat, OffsetText(call.Duration()).substr(1).c_str());
    if (call.clearedBy != Side::None)
        AppendFormat(summary, kClearedFormat, SideWord(call.clearedBy));
    if (call.cause >= 0) {
        // After a clearing side the cause continues the phrase, as in "cleared by the network
        // with"; without one it is a further item after a comma.
        summary.append(call.clearedBy != Side::None ? kCauseJoin : kDetailSeparator);
        platform::AppendLayout(summary, kCauseFormat, {call.cause, call.CauseText()});
    }
    return summary;
}

}  // namespace

// Splits into whole seconds and a two-digit remainder: 1234 gives "+12.34" and 5 gives "+0.05".
// The plus sign is fixed text, so callers must not pass a negative value.
std::string OffsetText(long hundredths)
{
    return FormatText(kOffsetFormat, hundredths / 100, hundredths % 100);
}

CallLadder BuildCallLadder(const TraceAnalysis& analysis, const CTraceBuffer& buffer, int number, bool layer2)
{
    CallLadder ladder;
    const std::vector<Call>& calls = analysis.Calls();
    // Call numbers start at 1 and the vector at 0, so call 2 is calls[1]. A number out of range
    // returns the ladder with its default values.
    if (number < 1 || number > static_cast<int>(calls.size()))
        return ladder;
    const Call& call = calls[static_cast<std::size_t>(number - 1)];
    ladder.call = number;
    // data() can serve as a C string here because the direction views cover whole string literals,
    // which end in a null character.
    ladder.title = FormatText(kTitleFormat, number, CallDirectionText(call.direction).data(), call.tei);
    // One known number is enough to show the pair; the other side then reads "?".
    if (!call.callingNumber.empty() || !call.calledNumber.empty()) {
        const std::string calling = call.callingNumber.empty() ? std::string(kUnknownNumber) : call.callingNumber;
        const std::string called = call.calledNumber.empty() ? std::string(kUnknownNumber) : call.calledNumber;
        AppendFormat(ladder.title, kNumbersFormat, calling.c_str(), called.c_str());
    }
    ladder.summary = Summary(call);
    const auto& terminals = analysis.Terminals();
    if (call.terminal >= 0 && call.terminal < static_cast<int>(terminals.size()))
        ladder.terminal = FormatText(kTerminalConfiguredFormat, call.tei,
                                     terminals[static_cast<std::size_t>(call.terminal)].directoryNumber.c_str());
    else
        ladder.terminal = FormatText(kTerminalFormat, call.tei);
    ladder.network = std::string(kSourceNetwork);
    if (call.records.empty())
        return ladder;

    // Time zero is the call's first record, which need not be a SETUP.
    const std::uint64_t start = analysis.TimeOfRecord(call.records.front());
    const auto offsetOf = [&](int index) { return static_cast<long>(analysis.TimeOfRecord(index) - start); };
    RecordFacts facts;
    std::size_t next = 0;  // the next record of the call
    const int first = call.records.front();
    const int last = call.records.back();
    for (int index = first; index <= last; ++index) {
        // The cursor moves on only when its record is reached, which separates the call's own
        // messages from the records lying between them.
        const bool ofCall = next < call.records.size() && call.records[next] == index;
        if (!ofCall && !layer2)
            continue;
        const CTraceRecord* record = buffer.RecordAt(index);
        // The steps built so far are kept when the buffer has no record at this index.
        if (!record)
            break;
        ReadRecordFacts(*record, facts);
        // The call's own messages are shown whatever their TEI. Other records pass only as frames
        // without layer 3 and without a TEI message, on the call's line, SAPI and final TEI, so
        // another call's messages and other links stay out.
        if (ofCall) {
            ++next;
        } else if (facts.kind != RecordKind::Frame || facts.hasLayer3 || facts.teiMessage > 0 ||
                   facts.sapi != kSapiCallControl || facts.tei != call.tei || facts.line != call.line) {
            continue;
        }
        LadderStep step = StepOf(*record, index, facts, offsetOf(index));
        // A SETUP broadcast on TEI 127 in a call that ended up on TEI 65 gets "TEI 127" added,
        // since the title names only TEI 65.
        if (ofCall && facts.tei != call.tei)
            AppendDetail(step.detail, FormatText(kOtherTeiFormat, facts.tei));
        ladder.steps.push_back(std::move(step));
        if (!layer2 && next == call.records.size())
            break;
    }
    return ladder;
}

}  // namespace tovik::analysis
