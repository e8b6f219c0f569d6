// The request/answer exchanges over an open connection: card status, statistics, zeroing and
// trace control.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "platform/FieldReader.h"
#include "platform/Timeouts.h"
#include "protocol/TavProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tovik::connection {
namespace {

// A null buffer means the caller does not want that text, and is skipped.
void Preset(std::string* buffer, std::string_view text)
{
    if (buffer)
        *buffer = text;
}

// The code indexes the table directly: 2 gives "Layer 2 active for all configured links", and with
// four entries any code from 4 up is unknown.
std::string_view LineStatusText(std::uint8_t code)
{
    return code < std::size(kLineStatusTexts) ? kLineStatusTexts[code] : kStatusUnknownText;
}

// The receive code counts only while layer 1 is inactive. With any other line code the answer is
// INFO 4, the signal the network sends on an activated line.
std::string_view ReceiveSignalText(std::uint8_t line, std::uint8_t code)
{
    if (line != protocol::kLineLayer1Inactive)
        return kInfo4Text;
    switch (code) {
    case protocol::kReceiveInfo0: return kInfo0Text;
    case protocol::kReceiveInfo2: return kInfo2Text;
    case protocol::kReceiveInfo4: return kInfo4Text;
    default: return kSignalUnknownText;
    }
}

// Mirrors ReceiveSignalText for the terminal's side, where an activated line means INFO 3.
std::string_view TransmitSignalText(std::uint8_t line, std::uint8_t code)
{
    if (line != protocol::kLineLayer1Inactive)
        return kInfo3Text;
    switch (code) {
    case protocol::kTransmitInfo0: return kInfo0Text;
    case protocol::kTransmitInfo1: return kInfo1Text;
    case protocol::kTransmitInfo3: return kInfo3Text;
    default: return kSignalUnknownText;
    }
}

void RenderLinkState(std::string* buffer, int (*stateText)(std::uint32_t, char**), std::uint8_t state)
{
    if (!buffer)
        return;
    // Zero-filled, so a call that writes nothing leaves an empty text.
    char text[40] = {};
    char* out = text;
    stateText(state, &out);
    // Forces an end within the 40 bytes, whatever was written to the last one, before the buffer
    // is read as a C string.
    text[sizeof(text) - 1] = '\0';
    *buffer = text;
}

}  // namespace

// Turns codes already fetched into texts without asking the adapter. The result depends on the
// line code alone: inactive layer 1 and active layer 3 have values of their own, and any other
// code, an unknown one included, gives kCardActive.
int RenderCardStatus(const CardStatusCodes& codes, std::uint32_t links, const CardStatusTexts& texts)
{
    Preset(texts.lineStatus, LineStatusText(codes.line));
    Preset(texts.receiveSignal, ReceiveSignalText(codes.line, codes.receive));
    Preset(texts.transmitSignal, TransmitSignalText(codes.line, codes.transmit));
    RenderLinkState(texts.link1Layer2, GetL2LinkStateString, codes.layer2[0]);
    RenderLinkState(texts.link1Layer3, GetL3LinkStateString, codes.layer3[0]);
    // Exactly 2: any other count leaves the second pair of codes unread and marks link 2 as not
    // configured.
    if (links == 2) {
        RenderLinkState(texts.link2Layer2, GetL2LinkStateString, codes.layer2[1]);
        RenderLinkState(texts.link2Layer3, GetL3LinkStateString, codes.layer3[1]);
    } else {
        Preset(texts.link2Layer2, kLinkNotConfiguredText);
        Preset(texts.link2Layer3, kLinkNotConfiguredText);
    }
    if (codes.line == protocol::kLineLayer1Inactive)
        return kCardLayer1Inactive;
    return codes.line == protocol::kLineLayer3Active ? kCardLayer3Active : kCardActive;
}

// What a request says when it fails: when the library refuses the call (a "%d" takes the
// library's result), the box when its answer does not come, and when the answer has a bad status
// (a "%d" takes the status).
struct RequestTexts {
    std::string_view callFailure;
    // Shown at once and not put in the failure text, so a caller finds that text still empty after
    // a time-out.
    std::string_view timeoutBox;
    std::string_view badStatus;
};

// The answer to one request, held from its arrival until it goes out of scope or is acknowledged
// early; a refused call or a time-out holds none.
class CTovikMonDoc::RequestAnswer {
public:
    // Answered means that an answer came, even one with a bad status; Succeeded tells the two
    // apart.
    enum class Outcome { Refused, TimedOut, Answered };

    // A null holder marks an answer with nothing to give back, as after a refusal or a time-out.
    RequestAnswer(CTovikMonDoc* holder, Outcome outcome, std::uint32_t status, const std::uint8_t* data,
                  std::size_t length)
        : m_holder(holder), m_outcome(outcome), m_status(status), m_data(data), m_length(length)
    {
    }
    ~RequestAnswer() { Acknowledge(); }
    // One object stands for one acknowledgement, so it cannot be copied. Exchange can still return
    // it by value because it is built directly in the caller's variable.
    RequestAnswer(const RequestAnswer&) = delete;
    RequestAnswer& operator=(const RequestAnswer&) = delete;

    bool Refused() const { return m_outcome == Outcome::Refused; }
    bool Answered() const { return m_outcome == Outcome::Answered; }
    // Answered with status 0.
    bool Succeeded() const { return Answered() && m_status == 0; }
    std::uint32_t Status() const { return m_status; }

    // The answer's data part, cut or padded with zeros to the block's size, so that a short
    // answer is never read beyond its end. Only while the answer is held.
    template <std::size_t Size>
    std::array<std::uint8_t, Size> Block() const
    {
        // With a Size of 16 and 10 bytes of data, 10 are copied and the last 6 stay zero. After
        // Acknowledge the holder is null and the block is all zeros.
        std::array<std::uint8_t, Size> block{};
        if (m_holder && m_data)
            std::memcpy(block.data(), m_data, std::min(m_length, Size));
        return block;
    }

    // Before the answer goes out of scope: for a caller that sends another request (the close)
    // while it is still in scope.
    void Acknowledge()
    {
        // The holder is cleared before the call, so the destructor does not acknowledge a second
        // time.
        if (m_holder)
            std::exchange(m_holder, nullptr)->Acknowledge();
    }

private:
    CTovikMonDoc* m_holder;
    Outcome m_outcome;
    std::uint32_t m_status;
    // Points into the driver's response buffer and owns nothing; Block copies out what must
    // outlive the answer.
    const std::uint8_t* m_data;
    std::size_t m_length;
};

// Sends one request and waits for its answer. A refusal or a bad status fills failure, a time-out
// shows a box and closes the connection. An answer that arrives is returned still held, and the
// next request must wait until it has been acknowledged. Callers clear failure beforehand, since
// success does not touch it.
CTovikMonDoc::RequestAnswer CTovikMonDoc::Exchange(const RequestTexts& texts, std::string& failure,
                                                   const std::function<int()>& send)
{
    using Outcome = RequestAnswer::Outcome;
    // Raised before the call goes out, so that it is already set however soon the answer comes.
    m_bRequestPending = true;
    if (int result = send()) {
        // No answer follows a refused call, so nothing else would clear the flag.
        m_bRequestPending = false;
        failure = FormatNumbered(texts.callFailure, result);
        return RequestAnswer(nullptr, Outcome::Refused, 0, nullptr, 0);
    }
    // Without an exchange there is nothing to wait for, and it is handled as a time-out straight
    // away.
    if (!m_pExchange ||
        m_responseEvent.Wait(platform::ScaledTimeout(protocol::kDriverTimeoutMs)) != platform::kWaitObject0) {
        // Still pending while the box is up; the close ends it.
        m_ui.ShowMessage(texts.timeoutBox);
        // The user has just been told of the time-out, so what the close reports is dropped.
        std::string ignored;
        CloseConnection(ignored);
        return RequestAnswer(nullptr, Outcome::TimedOut, 0, nullptr, 0);
    }
    const TavExchange& exchange = *m_pExchange;
    // Status 0 and no data also stand for an exchange without a response, or with a header too
    // short to hold a status.
    std::uint32_t status = 0;
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    if (exchange.response) {
        const FieldReader header(std::span(exchange.response, exchange.headerLength));
        status = header.Le32(protocol::kMsgOffStatus).value_or(0);
        // The data part starts directly behind the header in the same buffer.
        data = exchange.response + exchange.headerLength;
        length = exchange.dataLength;
    }
    if (status != 0)
        failure = FormatNumbered(texts.badStatus, static_cast<std::int32_t>(status));
    return RequestAnswer(this, Outcome::Answered, status, data, length);
}

// Ends the hold on an answer. The response event is reset before the acknowledgement is signalled:
// whoever waits for that may deliver the next answer at once, and a later reset would wipe out its
// signal.
void CTovikMonDoc::Acknowledge()
{
    m_bRequestPending = false;
    m_responseEvent.Reset();
    m_ackEvent.Set();
}

namespace {

constexpr RequestTexts kLineStatusRequest{kLineStatusCallFormat, kLineStatusTimeoutText, kLineStatusStatusFormat};
constexpr RequestTexts kLinkStatusRequest{kLinkStatusCallFormat, kLinkStatusTimeoutText, kLinkStatusStatusFormat};
constexpr RequestTexts kLineStatsRequest{kLineStatsCallFormat, kLineStatsTimeoutText, kLineStatsStatusFormat};
constexpr RequestTexts kLinkStatsRequest{kLinkStatsCallFormat, kLinkStatsTimeoutText, kLinkStatsStatusFormat};
constexpr RequestTexts kLineZeroRequest{kLineZeroCallFormat, kLineZeroTimeoutText, kLineZeroStatusFormat};
constexpr RequestTexts kLinkZeroRequest{kLinkZeroCallFormat, kLinkZeroTimeoutText, kLinkZeroStatusFormat};
constexpr RequestTexts kTraceEnableRequest{kTraceEnableCallFormat, kDriverNotRespondingText, kTraceEnableStatusFormat};
// Neither the call text nor the status text has a "%d", so the number is left out of both
// messages.
constexpr RequestTexts kTraceDisableRequest{kTraceDisableCallText, kTraceDisableTimeoutText, kTraceDisableStatusText};

// Links are numbered from 1, and the driver calls take the number as a single byte.
std::uint8_t LinkNumber(int link)
{
    return static_cast<std::uint8_t>(link);
}

}  // namespace

// Asks for the line's status, then for one or two links, and renders the texts only when every
// request has succeeded. The presets come first, so an early return leaves "Unable to determine"
// wording in the texts instead of old contents.
int CTovikMonDoc::GetCardStatus(std::string& failure, std::uint32_t links, const CardStatusTexts& texts)
{
    failure.clear();
    Preset(texts.lineStatus, kUnableStatusText);
    Preset(texts.receiveSignal, kUnableSignalText);
    Preset(texts.transmitSignal, kUnableSignalText);
    for (std::string* link : {texts.link1Layer2, texts.link1Layer3, texts.link2Layer2, texts.link2Layer3})
        Preset(link, kUnableLinkStateText);

    // Declared outside the block because the bytes must survive the answer. The block's end
    // acknowledges it before the first link request goes out.
    std::array<std::uint8_t, protocol::kLineStatusMinSize> line{};
    {
        RequestAnswer answer = Exchange(kLineStatusRequest, failure, [&] {
            return TavLineGetStatus(m_hDevice, m_nRegistration, m_nConnection);
        });
        if (!answer.Succeeded())
            return kCardStatusUnavailable;
        line = answer.Block<protocol::kLineStatusMinSize>();
    }

    CardStatusCodes codes;
    // A count other than 2, even 0, still asks for link 1.
    const std::uint32_t asked = links == 2 ? 2 : 1;
    for (std::uint32_t link = 1; link <= asked; ++link) {
        // Lives for one pass of the loop, so link 1's answer is given back before link 2 is asked
        // for.
        RequestAnswer answer = Exchange(kLinkStatusRequest, failure, [&] {
            return TavLinkGetStatus(m_hDevice, m_nRegistration, m_nConnection, static_cast<std::uint8_t>(link));
        });
        // Without link 1 nothing is known; without link 2 the line's state at least is.
        if (answer.Refused())
            return link == 1 ? kCardStatusUnavailable : kCardLayer1Inactive;
        // A time-out or a bad status ends the query for either link, with the texts still at their
        // presets.
        if (!answer.Succeeded())
            return kCardLayer1Inactive;
        const auto block = answer.Block<protocol::kLinkStatusMinSize>();
        // Links count from 1 and the arrays from 0: link 2 goes to index 1.
        codes.layer2[link - 1] = block[protocol::kLinkStatusOffLayer2];
        codes.layer3[link - 1] = block[protocol::kLinkStatusOffLayer3];
    }

    codes.line = line[protocol::kLineStatusOffCode];
    codes.receive = line[protocol::kLineStatusOffReceive];
    codes.transmit = line[protocol::kLineStatusOffTransmit];
    return RenderCardStatus(codes, links, texts);
}

bool CTovikMonDoc::GetLineStatistics(std::string& failure)
{
    // Cleared before the connection check, so a closed connection returns false with an empty
    // failure text.
    failure.clear();
    if (!m_bConnectionOpen)
        return false;
    RequestAnswer answer = Exchange(kLineStatsRequest, failure, [&] {
        return TavLineGetStatistics(m_hDevice, m_nRegistration, m_nConnection);
    });
    if (!answer.Answered())
        return false;
    // Copied with a bad status too.
    m_pLineStats->CopyFrom(answer.Block<protocol::kLineStatsSize>());
    return answer.Succeeded();
}

// Stricter than GetLineStatistics: the counters are replaced only by an answer with status 0, and
// both a refusal and a bad status end the connection.
bool CTovikMonDoc::GetLinkStatistics(std::string& failure, int link)
{
    failure.clear();
    if (!m_bConnectionOpen)
        return false;
    RequestAnswer answer = Exchange(kLinkStatsRequest, failure, [&] {
        return TavLinkGetStatistics(m_hDevice, m_nRegistration, m_nConnection, LinkNumber(link));
    });
    // Takes the close's own message, so that failure keeps the reason the request failed.
    std::string ignored;
    // A refused call or a bad status closes the connection; the answer is given back before the
    // close, whose own answer follows it.
    if (answer.Refused()) {
        CloseConnection(ignored);
        return false;
    }
    // What is left here is a time-out, and Exchange has already closed the connection for that.
    if (!answer.Answered())
        return false;
    if (!answer.Succeeded()) {
        answer.Acknowledge();
        CloseConnection(ignored);
        return false;
    }
    // The block is a copy with its own storage. For a link other than 1 or 2 it is not stored, and
    // the method still returns true.
    const auto block = answer.Block<protocol::kLinkStatsSize>();
    if (link == 1)
        m_pLinkStats1->CopyFrom(block);
    else if (link == 2)
        m_pLinkStats2->CopyFrom(block);
    return true;
}

// Has the adapter zero its counters and clears the document's copy only once an answer has come,
// so a refusal or a time-out leaves the copy alone.
bool CTovikMonDoc::ZeroLineStatistics(std::string& failure)
{
    failure.clear();
    if (!m_bConnectionOpen)
        return false;
    RequestAnswer answer = Exchange(kLineZeroRequest, failure, [&] {
        return TavLineZeroStatistics(m_hDevice, m_nRegistration, m_nConnection);
    });
    if (!answer.Answered())
        return false;
    // Cleared with a bad status too.
    m_pLineStats->Clear();
    return answer.Succeeded();
}

bool CTovikMonDoc::ZeroLinkStatistics(std::string& failure, int link)
{
    failure.clear();
    // Asked for without looking at the connection: a closed one refuses the call.
    RequestAnswer answer = Exchange(kLinkZeroRequest, failure, [&] {
        return TavLinkZeroStatistics(m_hDevice, m_nRegistration, m_nConnection, LinkNumber(link));
    });
    if (!answer.Answered())
        return false;
    // Cleared with a bad status too.
    if (link == 1)
        m_pLinkStats1->Clear();
    else if (link == 2)
        m_pLinkStats2->Clear();
    return answer.Succeeded();
}

// Sends m_nTraceMask as it stands, so the mask must be built first, as OnTraceCommand does.
bool CTovikMonDoc::EnableTrace(std::string& failure)
{
    failure.clear();
    // The answer is a temporary: it is acknowledged at the end of this statement, after Succeeded
    // has read it.
    return Exchange(kTraceEnableRequest, failure, [&] {
        return TavLineTraceControlEnable(m_hDevice, m_nRegistration, m_nConnection, m_nTraceMask);
    }).Succeeded();
}

// OnTraceCommand calls this before EnableTrace to restart a trace with a new mask, and goes on to
// enabling only if this returns true.
bool CTovikMonDoc::DisableTrace(std::string& failure)
{
    failure.clear();
    return Exchange(kTraceDisableRequest, failure, [&] {
        return TavLineTraceControlDisable(m_hDevice, m_nRegistration, m_nConnection);
    }).Succeeded();
}

// With -1 it reports the switch; any other value sets it, stored as 0 or 1. Setting returns 1
// whichever way it went: EnableStatsUpdate(0) returns 1, and a following EnableStatsUpdate(-1)
// returns 0.
int CTovikMonDoc::EnableStatsUpdate(int value)
{
    if (value == -1)
        return m_bStatsUpdate;
    m_bStatsUpdate = value != 0 ? 1 : 0;
    return 1;
}

}  // namespace tovik::connection
