/*
 * Turns each trace record into plain-sentence problems by comparing it with state remembered from
 * earlier records. Add first settles the timers that ran out before the record, then passes it to
 * the layer-1, TEI management or data link check, and in addition to the layer-3 check when it
 * carries a message. The link table is shared: a layer-1 loss or a TEI change wipes entries that
 * the data link check fills. Polls and SETUPs wait in two queues until a later time stamp decides
 * them. Records must therefore come in trace order, each after the call tracker has taken it.
 */
#include "analysis/Problems.h"

#include "platform/TextFormat.h"
#include "protocol/LapdFrame.h"
#include "protocol/TavProtocol.h"
#include "trace/ProtocolTables.h"

namespace tovik::analysis {

using namespace tovik::trace;
using platform::AppendFormat;
using platform::FormatText;
namespace {

constexpr int kAllTeis = 127;  // the action indicator of a removal that concerns every TEI

// Indexed by the value of Severity, so the order must be that of the enum.
constexpr std::string_view kSeverityTexts[] = {"note", "warning", "error"};

struct KindInfo {
    ProblemKind kind;
    Severity severity;
};

// SeverityOf picks a row by position and does not search for the kind, so the rows must stand in
// the order of ProblemKind. The assertion below compares only the counts and does not notice two
// swapped rows.
constexpr KindInfo kKinds[] = {
    {ProblemKind::Layer1Deactivated, Severity::Warning},
    {ProblemKind::Layer1Lost, Severity::Error},
    {ProblemKind::TeiAssigned, Severity::Note},
    {ProblemKind::TeiRemoved, Severity::Warning},
    {ProblemKind::TeiChecked, Severity::Note},
    {ProblemKind::TeiDenied, Severity::Error},
    {ProblemKind::LinkReestablished, Severity::Warning},
    {ProblemKind::FrameReject, Severity::Error},
    {ProblemKind::Reject, Severity::Warning},
    {ProblemKind::DisconnectedMode, Severity::Warning},
    {ProblemKind::Retransmission, Severity::Warning},
    {ProblemKind::PollUnanswered, Severity::Warning},
    {ProblemKind::SetupUnanswered, Severity::Warning},
    {ProblemKind::UnusualCause, Severity::Warning},
    {ProblemKind::IncompatibleState, Severity::Error},
    {ProblemKind::UnknownMessage, Severity::Warning},
    {ProblemKind::CutElement, Severity::Error},
};
static_assert(std::size(kKinds) == kProblemKindCount);

// The sentences, each laid out with its values.
constexpr char kLayer1DeactivatedText[] = "Layer 1 was deactivated on line %u.";
constexpr char kLayer1LostText[] = "Layer 1 was lost on line %u: no signal from the network while the adapter sent.";
constexpr char kTeiAssignedText[] = "The network assigned TEI %d.";
constexpr char kTeiRemovedText[] = "The network removed TEI %d.";
// Used in place of the sentence with a number when the action indicator is 127.
constexpr char kAllTeisRemovedText[] = "The network removed every TEI.";
constexpr char kTeiCheckRequestText[] = "The network checked TEI %d.";
constexpr char kTeiCheckResponseText[] = "The terminal with TEI %d answered the network's check.";
constexpr char kTeiDeniedText[] = "The network denied a TEI request.";
constexpr char kLinkReestablishedText[] = "The %s re-established the data link of TEI %d while it was up.";
constexpr char kFrameRejectText[] = "FRMR: the %s rejected a frame it could not take on TEI %d.";
constexpr char kRejectText[] = "REJ: the %s asked for the I frames from N(R) %d again on TEI %d.";
constexpr char kDisconnectedModeText[] = "DM: the %s answered that the data link of TEI %d is down.";
constexpr char kRetransmissionText[] = "The %s sent the I frame with N(S) %d again on TEI %d (T200 expired).";
// The seconds in this sentence and the next are written out, while the deadlines come from
// kT200Hundredths and kT303Hundredths; a change of either constant needs a change here too.
constexpr char kPollUnansweredText[] = "The %s's poll on TEI %d had no answer within 1 s (T200).";
constexpr char kSetupUnansweredText[] = "The SETUP of call %d had no answer within 4 s (T303).";
constexpr char kUnusualCauseText[] = "Call %d was cleared by the %s with cause %d %s.";
constexpr char kUnusualCauseNoCallText[] = "The %s cleared with cause %d %s.";
constexpr char kIncompatibleStateText[] = "STATUS from the %s: cause %d %s (call %d).";
constexpr char kUnknownMessageTypeText[] = "The %s sent a message of an unknown type: %s.";
constexpr char kUnknownProtocolText[] = "The %s sent a layer-3 message of an unknown protocol.";
constexpr char kCutElementText[] = "Information element %02X runs past the end of the frame.";
constexpr char kCutMessageText[] = "The layer-3 message is cut short: the frame ends before its header.";

// Normal clearing, normal unspecified, and the clearing of the terminals that did not get a call
// offered to all of them, are what every call ends with.
bool IsUnusualCause(int cause)
{
    // A missing cause arrives as -1 and is not unusual, so a clearing message without a cause
    // element reports nothing.
    return cause >= 0 && cause != static_cast<int>(kCauseNormalClearing) &&
           cause != static_cast<int>(kCauseNormalUnspecified) && cause != static_cast<int>(kCauseNonSelectedUserClearing);
}

const char* SideName(Side side)
{
    switch (side) {
    case Side::Terminal: return "terminal";
    case Side::Network: return "network";
    case Side::None: break;
    }
    // A record without a side is worded as coming from the adapter.
    return "adapter";
}

std::string Text(std::string_view text)
{
    return std::string(text);
}

}  // namespace

std::string_view SeverityText(Severity severity)
{
    return kSeverityTexts[static_cast<std::size_t>(severity)];
}

Severity SeverityOf(ProblemKind kind)
{
    return kKinds[static_cast<std::size_t>(kind)].severity;
}

// Problems are appended in the order they are decided, not by record: a timer problem carries the
// index of the earlier record that started the timer, so indexes in the list can go backwards.
void ProblemFinder::Report(int index, ProblemKind kind, std::string text, int call)
{
    m_problems.push_back(Problem{index, kind, SeverityOf(kind), call, std::move(text)});
}

void ProblemFinder::Add(const CTraceRecord& record, int index, const RecordFacts& facts, std::uint64_t time,
                        int call, const std::vector<Call>& calls)
{
    // Must run before the record itself is looked at, so that an answer arriving after the
    // deadline finds its poll already reported and removed.
    CheckTimers(time, calls);
    switch (facts.kind) {
    case RecordKind::Layer1: Layer1(index, facts); break;
    case RecordKind::Frame:
        // TEI management frames stay out of the link state; a value of -1 means the frame is none.
        if (facts.teiMessage > 0)
            TeiManagement(index, facts);
        else
            DataLink(index, facts, time);
        if (facts.hasLayer3)
            Layer3(record, index, facts, time, call);
        break;
    default: break;
    }
}

void ProblemFinder::CheckTimers(std::uint64_t time, const std::vector<Call>& calls)
{
    // The comparison is strict: a poll stamped 1000 has deadline 1100, a record at 1100 can still
    // answer it, and one at 1101 gets it reported. Only the front needs testing because the queue
    // is in deadline order.
    while (!m_polls.empty() && m_polls.front().deadline < time) {
        const Watch& poll = m_polls.front();
        if (!poll.done)
            Report(poll.record, ProblemKind::PollUnanswered, FormatText(kPollUnansweredText, SideName(poll.side), poll.tei));
        m_polls.pop_front();
    }
    while (!m_setups.empty() && m_setups.front().deadline < time) {
        const Watch& setup = m_setups.front();
        // Call numbers start at 1, the vector at 0.
        const Call& call = calls[static_cast<std::size_t>(setup.call - 1)];
        // The tracker may already have entered the current record as the first answer, so its time
        // is compared as well: with the SETUP at 1000, an answer at 1401 is past the deadline of
        // 1400 and the SETUP still counts as unanswered.
        const bool answered = call.firstAnswer.record >= 0 && call.firstAnswer.time <= setup.deadline;
        if (!answered)
            Report(setup.record, ProblemKind::SetupUnanswered, FormatText(kSetupUnansweredText, setup.call), setup.call);
        m_setups.pop_front();
    }
}

void ProblemFinder::Layer1(int index, const RecordFacts& facts)
{
    // Without a received signal the record says nothing about the line, and the remembered state
    // stays.
    if (facts.layer1Receive < 0)
        return;
    if (m_layer1Active.size() <= facts.line)
        m_layer1Active.resize(facts.line + 1u, -1);
    int& active = m_layer1Active[facts.line];
    // INFO 4 heard: the line is active. INFO 0 sent: the adapter stopped it itself.
    const bool now = facts.layer1Receive == protocol::kReceiveInfo4;
    // Only the change from active to inactive is reported; further inactive records find 0 here
    // and stay quiet.
    if (active == 1 && !now) {
        if (facts.layer1Transmit == protocol::kTransmitInfo0)
            Report(index, ProblemKind::Layer1Deactivated, FormatText(kLayer1DeactivatedText, unsigned{facts.line}));
        else
            Report(index, ProblemKind::Layer1Lost, FormatText(kLayer1LostText, unsigned{facts.line}));
        // Without layer 1 the data links of the line are gone; setting them up again is no
        // re-establishment.
        ForgetLinks(facts.line, kAllTeis);
    }
    active = now ? 1 : 0;
}

void ProblemFinder::TeiManagement(int index, const RecordFacts& facts)
{
    const int tei = facts.teiAction;
    using protocol::lapd::TeiMessage;
    switch (static_cast<TeiMessage>(facts.teiMessage)) {
    case TeiMessage::Assigned:
        // A TEI given out anew starts without a data link.
        Report(index, ProblemKind::TeiAssigned, FormatText(kTeiAssignedText, tei));
        // Otherwise the first SABME of the terminal that now holds the TEI could be taken for a
        // re-establishment.
        ForgetLinks(facts.line, tei);
        break;
    case TeiMessage::Denied: Report(index, ProblemKind::TeiDenied, Text(kTeiDeniedText)); break;
    case TeiMessage::CheckRequest: Report(index, ProblemKind::TeiChecked, FormatText(kTeiCheckRequestText, tei)); break;
    case TeiMessage::CheckResponse: Report(index, ProblemKind::TeiChecked, FormatText(kTeiCheckResponseText, tei)); break;
    case TeiMessage::Remove:
        Report(index, ProblemKind::TeiRemoved,
               tei == kAllTeis ? Text(kAllTeisRemovedText) : FormatText(kTeiRemovedText, tei));
        ForgetLinks(facts.line, tei);
        break;
    default: break;
    }
}

// Resets the state of the matching links but keeps their entries and keys. TEI 127 matches every
// TEI of the line. Polls already queued stay there; with the pending id gone, a later response can
// no longer mark them answered.
void ProblemFinder::ForgetLinks(std::uint8_t line, int tei)
{
    for (Link& link : m_links) {
        if (link.line == line && (tei == kAllTeis || link.tei == tei))
            link = Link{link.line, link.sapi, link.tei};
    }
}

// Finds the link by line, SAPI and TEI, or adds it in the down state. The reference holds only
// until the next call, since adding a link may move the vector.
ProblemFinder::Link& ProblemFinder::LinkOf(const RecordFacts& facts)
{
    for (Link& link : m_links) {
        if (link.tei == facts.tei && link.sapi == facts.sapi && link.line == facts.line)
            return link;
    }
    m_links.push_back(Link{facts.line, facts.sapi, facts.tei});
    return m_links.back();
}

void ProblemFinder::DataLink(int index, const RecordFacts& facts, std::uint64_t time)
{
    // Broadcast frames and frames without a known side belong to no single link and leave no
    // state.
    if (facts.tei < 0 || facts.tei == kTeiBroadcast || facts.side == Side::None)
        return;
    Link& link = LinkOf(facts);
    // Index into the per-side arrays of Link: 0 is the terminal, 1 the network.
    const std::size_t side = facts.side == Side::Terminal ? 0 : 1;
    const std::size_t other = 1 - side;
    const char* sender = SideName(facts.side);

    // A response with F=1 answers the other side's poll.
    if (!facts.command && facts.pollFinal == 1 && link.pendingPoll[other] != 0) {
        // Ids are handed out consecutively and polls leave only at the front, so the distance from
        // the front id is the position: with front id 5, poll 7 is at index 2. A pending id below
        // the front id has already expired and been removed.
        if (!m_polls.empty() && link.pendingPoll[other] >= m_polls.front().id) {
            const auto at = static_cast<std::size_t>(link.pendingPoll[other] - m_polls.front().id);
            if (at < m_polls.size())
                m_polls[at].done = true;
        }
        link.pendingPoll[other] = 0;
    }

    switch (facts.frame) {
    case FrameKind::Sabme:
        // The link is up only after a SABME and its UA were both seen, so a SABME repeated while
        // waiting for the UA is not reported, nor is the first one on a link that was in use
        // before the trace began.
        if (link.up)
            Report(index, ProblemKind::LinkReestablished, FormatText(kLinkReestablishedText, sender, facts.tei));
        link.up = false;
        link.establishing = true;
        link.lastSendSeq = {-1, -1};
        break;
    case FrameKind::UnnumberedAcknowledge:
        // A UA answers a SABME or a DISC alike. DISC clears the establishing flag, so its UA takes
        // the link down, while the UA after a SABME brings it up.
        link.up = link.establishing;
        link.establishing = false;
        link.lastSendSeq = {-1, -1};
        break;
    case FrameKind::Disconnect: link.establishing = false; break;
    case FrameKind::DisconnectedMode:
        Report(index, ProblemKind::DisconnectedMode, FormatText(kDisconnectedModeText, sender, facts.tei));
        link.up = false;
        link.establishing = false;
        break;
    case FrameKind::FrameReject:
        Report(index, ProblemKind::FrameReject, FormatText(kFrameRejectText, sender, facts.tei));
        break;
    case FrameKind::Reject:
        Report(index, ProblemKind::Reject, FormatText(kRejectText, sender, facts.recvSeq, facts.tei));
        break;
    case FrameKind::Information:
        if (facts.sendSeq >= 0 && facts.sendSeq == link.lastSendSeq[side])
            Report(index, ProblemKind::Retransmission, FormatText(kRetransmissionText, sender, facts.sendSeq, facts.tei));
        link.lastSendSeq[side] = facts.sendSeq;
        break;
    default: break;
    }

    // Comes after the answer check above, which concerns the other side's poll. A new poll
    // replaces this side's pending id, so a response marks only the latest poll as answered.
    if (facts.command && facts.pollFinal == 1) {
        Watch poll;
        // Each id must go into the queue exactly once and in order, since the position lookup
        // above depends on it.
        poll.id = m_nextPollId++;
        poll.deadline = time + kT200Hundredths;
        poll.record = index;
        poll.side = facts.side;
        poll.tei = facts.tei;
        link.pendingPoll[side] = poll.id;
        m_polls.push_back(poll);
    }
}

void ProblemFinder::Layer3(const CTraceRecord& record, int index, const RecordFacts& facts, std::uint64_t time,
                           int call)
{
    const char* sender = SideName(facts.side);
    if (facts.unknownProtocol) {
        Report(index, ProblemKind::UnknownMessage, FormatText(kUnknownProtocolText, sender));
        return;
    }
    if (facts.unknownMessageType) {
        // The layout's %s needs a terminated string, which a view does not promise, hence the
        // copy.
        const std::string message(record.TextView(SummaryText::Message));
        Report(index, ProblemKind::UnknownMessage, FormatText(kUnknownMessageTypeText, sender, message.c_str()), call);
    }
    // Neither a call reference nor a message type could be read, so there are no elements or
    // causes worth checking.
    if (!facts.callRefPresent && facts.messageType < 0 && !facts.unknownMessageType) {
        Report(index, ProblemKind::CutElement, Text(kCutMessageText), call);
        return;
    }
    const int count = record.GetElementCount();
    for (int i = 0; i < count; ++i) {
        const CDecodedElement& element = *record.GetElementAt(i);
        if (ElementIsCut(element, record.GetDataLength())) {
            Report(index, ProblemKind::CutElement, FormatText(kCutElementText, ElementIdentifier(element)), call);
            // One report per message is enough; the cause checks below still run.
            break;
        }
    }

    // An absent type of -1 becomes the largest unsigned value and matches none of the message
    // constants.
    const unsigned type = static_cast<unsigned>(facts.messageType);
    // Only a SETUP that belongs to a call is timed, because the answer is looked up in that call.
    // A repeated SETUP gets a watch of its own.
    if (facts.messageType == static_cast<int>(kMessageSetup) && call > 0) {
        Watch setup;
        setup.deadline = time + kT303Hundredths;
        setup.record = index;
        setup.call = call;
        m_setups.push_back(setup);
    }
    const bool clearing = type == kMessageDisconnect || type == kMessageRelease || type == kMessageReleaseComplete;
    if (clearing) {
        const int cause = RecordCause(record);
        // Indexed directly by call number, with entry 0 unused: call 3 needs a size of 4.
        if (call > 0 && m_causeReported.size() <= static_cast<std::size_t>(call))
            m_causeReported.resize(static_cast<std::size_t>(call) + 1, false);
        // A call's unusual cause is reported once: if DISCONNECT and then RELEASE both carry cause
        // 17, only the DISCONNECT is named. Clearing messages outside a call have nothing to be
        // remembered under and are reported each time.
        const bool reported = call > 0 && m_causeReported[static_cast<std::size_t>(call)];
        if (IsUnusualCause(cause) && !reported) {
            const std::string text(CauseText(static_cast<unsigned>(cause)));
            Report(index, ProblemKind::UnusualCause,
                   call > 0 ? FormatText(kUnusualCauseText, call, sender, cause, text.c_str())
                            : FormatText(kUnusualCauseNoCallText, sender, cause, text.c_str()),
                   call);
            if (call > 0)
                m_causeReported[static_cast<std::size_t>(call)] = true;
        }
    } else if (type == kMessageStatus) {
        const int cause = RecordCause(record);
        // STATUS messages with other causes, or with none (-1), are not reported.
        if (cause == static_cast<int>(kCauseMessageTypeNotCompatible) ||
            cause == static_cast<int>(kCauseMessageNotCompatible)) {
            const std::string text(CauseText(static_cast<unsigned>(cause)));
            Report(index, ProblemKind::IncompatibleState,
                   FormatText(kIncompatibleStateText, sender, cause, text.c_str(), call), call);
        }
    }
}

}  // namespace tovik::analysis
