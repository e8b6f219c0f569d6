// The request/answer exchanges over an open connection: card status, statistics, zeroing and
// trace control.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "platform/ByteOrder.h"
#include "platform/Timeouts.h"
#include "service/TavProtocol.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tovik::connection {
namespace {

// The answer's data part, cut or padded with zeros to the block's size, so that a short answer
// is never read beyond its end.
template <std::size_t Size>
std::array<std::uint8_t, Size> BlockOf(const std::uint8_t* data, std::size_t length)
{
    std::array<std::uint8_t, Size> block{};
    if (data)
        std::memcpy(block.data(), data, std::min(length, Size));
    return block;
}

void Preset(std::string* buffer, std::string_view text)
{
    if (buffer)
        *buffer = text;
}

std::string_view LineStatusText(std::uint8_t code)
{
    return code < std::size(kLineStatusTexts) ? kLineStatusTexts[code] : kStatusUnknownText;
}

std::string_view ReceiveSignalText(std::uint8_t line, std::uint8_t code)
{
    if (line != tav::kLineLayer1Inactive)
        return kInfo4Text;
    switch (code) {
    case tav::kReceiveInfo0: return kInfo0Text;
    case tav::kReceiveInfo2: return kInfo2Text;
    case tav::kReceiveInfo4: return kInfo4Text;
    default: return kSignalUnknownText;
    }
}

std::string_view TransmitSignalText(std::uint8_t line, std::uint8_t code)
{
    if (line != tav::kLineLayer1Inactive)
        return kInfo3Text;
    switch (code) {
    case tav::kTransmitInfo0: return kInfo0Text;
    case tav::kTransmitInfo1: return kInfo1Text;
    case tav::kTransmitInfo3: return kInfo3Text;
    default: return kSignalUnknownText;
    }
}

void RenderLinkState(std::string* buffer, int (*stateText)(std::uint32_t, char**), std::uint8_t state)
{
    if (!buffer)
        return;
    char text[40] = {};
    char* out = text;
    stateText(state, &out);
    text[sizeof(text) - 1] = '\0';
    *buffer = text;
}

}  // namespace

int RenderCardStatus(const CardStatusCodes& codes, std::uint32_t links, const CardStatusTexts& texts)
{
    Preset(texts.lineStatus, LineStatusText(codes.line));
    Preset(texts.receiveSignal, ReceiveSignalText(codes.line, codes.receive));
    Preset(texts.transmitSignal, TransmitSignalText(codes.line, codes.transmit));
    RenderLinkState(texts.link1Layer2, GetL2LinkStateString, codes.layer2[0]);
    RenderLinkState(texts.link1Layer3, GetL3LinkStateString, codes.layer3[0]);
    if (links == 2) {
        RenderLinkState(texts.link2Layer2, GetL2LinkStateString, codes.layer2[1]);
        RenderLinkState(texts.link2Layer3, GetL3LinkStateString, codes.layer3[1]);
    } else {
        Preset(texts.link2Layer2, kLinkNotConfiguredText);
        Preset(texts.link2Layer3, kLinkNotConfiguredText);
    }
    if (codes.line == tav::kLineLayer1Inactive)
        return kCardLayer1Inactive;
    return codes.line == tav::kLineLayer3Active ? kCardLayer3Active : kCardActive;
}

CTovikMonDoc::Wait CTovikMonDoc::WaitForAnswer(std::string_view timeoutText, Answer& answer)
{
    m_bRequestPending = true;
    if (!m_pExchange ||
        m_responseEvent.Wait(platform::ScaledTimeout(kAnswerTimeoutMs)) != platform::kWaitObject0) {
        m_ui.ShowMessage(timeoutText);
        std::string ignored;
        CloseConnection(ignored);
        return Wait::TimedOut;
    }
    const TavExchange& exchange = *m_pExchange;
    answer = Answer{};
    if (exchange.response) {
        if (exchange.headerLength >= tav::kMsgOffStatus + 4)
            answer.status = ReadLe32(exchange.response + tav::kMsgOffStatus);
        answer.data = exchange.response + exchange.headerLength;
        answer.dataLength = exchange.dataLength;
    }
    return Wait::Answered;
}

void CTovikMonDoc::Acknowledge()
{
    m_bRequestPending = false;
    m_responseEvent.Reset();
    m_ackEvent.Set();
}

int CTovikMonDoc::GetCardStatus(std::string& failure, std::uint32_t links, const CardStatusTexts& texts)
{
    failure.clear();
    Preset(texts.lineStatus, kUnableStatusText);
    Preset(texts.receiveSignal, kUnableSignalText);
    Preset(texts.transmitSignal, kUnableSignalText);
    for (std::string* link : {texts.link1Layer2, texts.link1Layer3, texts.link2Layer2, texts.link2Layer3})
        Preset(link, kUnableLinkStateText);

    Answer answer;
    if (int result = TavLineGetStatus(m_hDevice, m_nRegistration, m_nConnection)) {
        failure = FormatNumbered(kLineStatusCallFormat, result);
        return kCardStatusUnavailable;
    }
    if (WaitForAnswer(kLineStatusTimeoutText, answer) == Wait::TimedOut)
        return kCardStatusUnavailable;
    if (answer.status != 0) {
        failure = FormatNumbered(kLineStatusStatusFormat, answer.status);
        Acknowledge();
        return kCardStatusUnavailable;
    }
    const auto line = BlockOf<tav::kLineStatusMinSize>(answer.data, answer.dataLength);
    Acknowledge();

    CardStatusCodes codes;
    const std::uint32_t asked = links == 2 ? 2 : 1;
    for (std::uint32_t link = 1; link <= asked; ++link) {
        if (int result = TavLinkGetStatus(m_hDevice, m_nRegistration, m_nConnection, static_cast<std::uint8_t>(link))) {
            failure = FormatNumbered(kLinkStatusCallFormat, result);
            return link == 1 ? kCardStatusUnavailable : kCardLayer1Inactive;
        }
        if (WaitForAnswer(kLinkStatusTimeoutText, answer) == Wait::TimedOut)
            return kCardLayer1Inactive;
        if (answer.status != 0) {
            failure = FormatNumbered(kLinkStatusStatusFormat, answer.status);
            Acknowledge();
            return kCardLayer1Inactive;
        }
        const auto block = BlockOf<tav::kLinkStatusMinSize>(answer.data, answer.dataLength);
        Acknowledge();
        codes.layer2[link - 1] = block[tav::kLinkStatusOffLayer2];
        codes.layer3[link - 1] = block[tav::kLinkStatusOffLayer3];
    }

    codes.line = line[tav::kLineStatusOffCode];
    codes.receive = line[tav::kLineStatusOffReceive];
    codes.transmit = line[tav::kLineStatusOffTransmit];
    return RenderCardStatus(codes, links, texts);
}

bool CTovikMonDoc::GetLineStatistics(std::string& failure)
{
    failure.clear();
    if (!m_bConnectionOpen)
        return false;
    if (int result = TavLineGetStatistics(m_hDevice, m_nRegistration, m_nConnection)) {
        failure = FormatNumbered(kLineStatsCallFormat, result);
        return false;
    }
    Answer answer;
    if (WaitForAnswer(kLineStatsTimeoutText, answer) == Wait::TimedOut)
        return false;
    if (answer.status != 0)
        failure = FormatNumbered(kLineStatsStatusFormat, answer.status);
    m_pLineStats->CopyFrom(BlockOf<tav::kLineStatsSize>(answer.data, answer.dataLength).data());
    Acknowledge();
    return answer.status == 0;
}

bool CTovikMonDoc::GetLinkStatistics(std::string& failure, int link)
{
    failure.clear();
    if (!m_bConnectionOpen)
        return false;
    std::string ignored;
    if (int result = TavLinkGetStatistics(m_hDevice, m_nRegistration, m_nConnection, static_cast<std::uint8_t>(link))) {
        failure = FormatNumbered(kLinkStatsCallFormat, result);
        CloseConnection(ignored);
        return false;
    }
    Answer answer;
    if (WaitForAnswer(kLinkStatsTimeoutText, answer) == Wait::TimedOut)
        return false;
    if (answer.status != 0) {
        failure = FormatNumbered(kLinkStatsStatusFormat, answer.status);
        // The answer is given back before the close, whose own answer follows it.
        Acknowledge();
        CloseConnection(ignored);
        return false;
    }
    const auto block = BlockOf<tav::kLinkStatsSize>(answer.data, answer.dataLength);
    if (link == 1)
        m_pLinkStats1->CopyFrom(block.data());
    else if (link == 2)
        m_pLinkStats2->CopyFrom(block.data());
    Acknowledge();
    return true;
}

bool CTovikMonDoc::ZeroLineStatistics(std::string& failure)
{
    failure.clear();
    if (!m_bConnectionOpen)
        return false;
    if (int result = TavLineZeroStatistics(m_hDevice, m_nRegistration, m_nConnection)) {
        failure = FormatNumbered(kLineZeroCallFormat, result);
        return false;
    }
    Answer answer;
    if (WaitForAnswer(kLineZeroTimeoutText, answer) == Wait::TimedOut)
        return false;
    if (answer.status != 0)
        failure = FormatNumbered(kLineZeroStatusFormat, answer.status);
    m_pLineStats->Clear();
    Acknowledge();
    return answer.status == 0;
}

bool CTovikMonDoc::ZeroLinkStatistics(std::string& failure, int link)
{
    failure.clear();
    if (int result = TavLinkZeroStatistics(m_hDevice, m_nRegistration, m_nConnection, static_cast<std::uint8_t>(link))) {
        failure = FormatNumbered(kLinkZeroCallFormat, result);
        return false;
    }
    Answer answer;
    if (WaitForAnswer(kLinkZeroTimeoutText, answer) == Wait::TimedOut)
        return false;
    if (answer.status != 0)
        failure = FormatNumbered(kLinkZeroStatusFormat, answer.status);
    if (link == 1)
        m_pLinkStats1->Clear();
    else if (link == 2)
        m_pLinkStats2->Clear();
    Acknowledge();
    return answer.status == 0;
}

bool CTovikMonDoc::EnableTrace(std::string& failure)
{
    failure.clear();
    if (int result = TavLineTraceControlEnable(m_hDevice, m_nRegistration, m_nConnection, m_nTraceMask)) {
        failure = FormatNumbered(kTraceEnableCallFormat, result);
        return false;
    }
    Answer answer;
    if (WaitForAnswer(kDriverNotRespondingText, answer) == Wait::TimedOut)
        return false;
    if (answer.status != 0)
        failure = FormatNumbered(kTraceEnableStatusFormat, answer.status);
    Acknowledge();
    return answer.status == 0;
}

bool CTovikMonDoc::DisableTrace(std::string& failure)
{
    failure.clear();
    if (TavLineTraceControlDisable(m_hDevice, m_nRegistration, m_nConnection) != 0) {
        failure = kTraceDisableCallText;
        return false;
    }
    Answer answer;
    if (WaitForAnswer(kTraceDisableTimeoutText, answer) == Wait::TimedOut)
        return false;
    if (answer.status != 0)
        failure = kTraceDisableStatusText;
    Acknowledge();
    return answer.status == 0;
}

int CTovikMonDoc::EnableStatsUpdate(int value)
{
    if (value == -1)
        return m_bStatsUpdate;
    m_bStatsUpdate = value != 0 ? 1 : 0;
    return 1;
}

}  // namespace tovik::connection
