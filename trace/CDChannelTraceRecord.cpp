#include "trace/CDChannelTraceRecord.h"

#include "trace/FrameDecode.h"

#include <cstring>
#include <new>

namespace tovik {
namespace {

constexpr std::string_view kDChannelKindTag = "DCH";

std::string_view PollFinalText(char pollFinal)
{
    switch (pollFinal) {
    case '0': return "0";
    case '1': return "1";
    default: return {};
    }
}

}  // namespace

int CDChannelTraceRecord::Decode(const tracefile::RecordView& raw, unsigned options)
{
    // One scratch decode per thread: its buffers keep their capacity from frame to frame.
    thread_local FrameDecode decode;
    DecodeLapdFrame({raw.Data(), raw.DataLength()}, raw.Direction(), options, decode);
    Keep(decode);
    return 1;
}

void CDChannelTraceRecord::Keep(const FrameDecode& decode)
{
    std::array<std::string_view, kSummaryTextCount> texts{};
    auto set = [&texts](SummaryText which, std::string_view text) { texts[static_cast<std::size_t>(which)] = text; };
    set(SummaryText::Source, decode.source);
    set(SummaryText::Address, decode.Text(decode.address));
    set(SummaryText::FrameType, decode.frameType);
    set(SummaryText::PollFinal, PollFinalText(decode.pollFinal));
    set(SummaryText::SendSeq, decode.Text(decode.sendSeqText));
    set(SummaryText::RecvSeq, decode.Text(decode.recvSeqText));
    set(SummaryText::CallRef, decode.Text(decode.callRef));
    set(SummaryText::Message, decode.Text(decode.message));

    std::size_t mnemonicBytes = 0;
    for (const ElementDecode& element : decode.elements)
        mnemonicBytes += element.mnemonic.size;
    const auto count = static_cast<std::uint32_t>(decode.elements.size());
    const StoredBlock block = StoreTexts(texts, mnemonicBytes, count);

    SetLayer3(decode.hasLayer3);
    char* mnemonics = block.extra;
    for (std::uint32_t i = 0; i < count; ++i) {
        const ElementDecode& element = decode.elements[i];
        std::string_view mnemonic = decode.Text(element.mnemonic);
        if (!mnemonic.empty())
            std::memcpy(mnemonics, mnemonic.data(), mnemonic.size());
        new (block.elements + i) CDecodedElement(element, {mnemonics, mnemonic.size()});
        mnemonics += mnemonic.size();
    }
}

std::string CDChannelTraceRecord::GetKindTag() const { return std::string(kDChannelKindTag); }
std::string CDChannelTraceRecord::GetSource() const { return std::string(StoredText(SummaryText::Source)); }
std::string CDChannelTraceRecord::GetAddress() const { return std::string(StoredText(SummaryText::Address)); }
std::string CDChannelTraceRecord::GetFrameType() const { return std::string(StoredText(SummaryText::FrameType)); }
std::string CDChannelTraceRecord::GetPollFinal() const { return std::string(StoredText(SummaryText::PollFinal)); }
std::string CDChannelTraceRecord::GetSendSeq() const { return std::string(StoredText(SummaryText::SendSeq)); }
std::string CDChannelTraceRecord::GetRecvSeq() const { return std::string(StoredText(SummaryText::RecvSeq)); }
std::string CDChannelTraceRecord::GetCallRef() const { return std::string(StoredText(SummaryText::CallRef)); }
int CDChannelTraceRecord::GetElementCount() const { return static_cast<int>(ElementCount()); }
const CDecodedElement* CDChannelTraceRecord::GetElementAt(int index) const { return ElementAt(index); }

}  // namespace tovik
