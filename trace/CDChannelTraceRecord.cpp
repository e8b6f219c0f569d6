/*
 * Turns one LAPD frame into a record that keeps its own texts and elements. Decode runs the frame
 * through DecodeLapdFrame into a scratch decode, and Keep then hands what the record needs to
 * StoreTexts. The texts go over as one run of characters with a span for each summary field, and
 * the getters read them back under the same SummaryText keys.
 */
#include "trace/CDChannelTraceRecord.h"

#include "trace/FrameDecode.h"

#include <new>

namespace tovik::trace {
namespace {

constexpr std::string_view kDChannelKindTag = "DCH";

}  // namespace

int CDChannelTraceRecord::Decode(const tracefile::RecordView& raw, unsigned options)
{
    // One scratch decode per thread: its buffers keep their capacity from frame to frame.
    thread_local FrameDecode decode;
    // The scratch is reused by the next frame on this thread, so Keep has to take its contents
    // before another Decode runs here.
    DecodeLapdFrame({raw.Data(), raw.DataLength()}, raw.Direction(), options, decode);
    Keep(decode);
    return 1;
}

void CDChannelTraceRecord::Keep(const FrameDecode& decode)
{
    // The decode's own text storage is kept whole (its texts and the element mnemonics point into
    // it); the static texts follow it.
    const std::string_view pollFinal = decode.PollFinalText();
    const std::string_view pieces[] = {decode.text, decode.source, decode.frameType, pollFinal};
    // A TextRef counts from the start of decode.text. That text is the first piece, so its offsets
    // hold in the joined run without a shift.
    auto inText = [](TextRef ref) {
        return TextSpan{static_cast<std::uint16_t>(ref.begin), static_cast<std::uint16_t>(ref.size)};
    };
    // The static texts are placed by adding up the sizes before them, in the order of pieces. With
    // 20 characters of text, a source of 3 and a frame type of 4, the source starts at 20, the
    // frame type at 23 and the poll/final text at 27. Whoever reorders pieces must change these
    // sums too.
    const auto textSize = static_cast<std::uint16_t>(decode.text.size());
    TextSpans spans{};
    auto set = [&spans](SummaryText which, TextSpan span) { spans[static_cast<std::size_t>(which)] = span; };
    set(SummaryText::Source, {textSize, static_cast<std::uint16_t>(decode.source.size())});
    set(SummaryText::FrameType, {static_cast<std::uint16_t>(textSize + decode.source.size()),
                                 static_cast<std::uint16_t>(decode.frameType.size())});
    set(SummaryText::PollFinal, {static_cast<std::uint16_t>(textSize + decode.source.size() + decode.frameType.size()),
                                 static_cast<std::uint16_t>(pollFinal.size())});
    set(SummaryText::Address, inText(decode.address));
    set(SummaryText::SendSeq, inText(decode.sendSeqText));
    set(SummaryText::RecvSeq, inText(decode.recvSeqText));
    set(SummaryText::CallRef, inText(decode.callRef));
    set(SummaryText::Message, inText(decode.message));

    const auto count = static_cast<std::uint32_t>(decode.elements.size());
    const char* characters = nullptr;
    CDecodedElement* elements = StoreTexts(pieces, spans, count, &characters);
    SetLayer3(decode.hasLayer3);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ElementDecode& element = decode.elements[i];
        new (elements + i) CDecodedElement(element, {characters + element.mnemonic.begin, element.mnemonic.size});
    }
}

std::string CDChannelTraceRecord::GetKindTag() const { return std::string(kDChannelKindTag); }
// The text getters build a new string on each call, so the caller's copy does not depend on the
// record's storage.
std::string CDChannelTraceRecord::GetSource() const { return std::string(StoredText(SummaryText::Source)); }
std::string CDChannelTraceRecord::GetAddress() const { return std::string(StoredText(SummaryText::Address)); }
std::string CDChannelTraceRecord::GetFrameType() const { return std::string(StoredText(SummaryText::FrameType)); }
std::string CDChannelTraceRecord::GetPollFinal() const { return std::string(StoredText(SummaryText::PollFinal)); }
std::string CDChannelTraceRecord::GetSendSeq() const { return std::string(StoredText(SummaryText::SendSeq)); }
std::string CDChannelTraceRecord::GetRecvSeq() const { return std::string(StoredText(SummaryText::RecvSeq)); }
std::string CDChannelTraceRecord::GetCallRef() const { return std::string(StoredText(SummaryText::CallRef)); }
int CDChannelTraceRecord::GetElementCount() const { return static_cast<int>(ElementCount()); }
const CDecodedElement* CDChannelTraceRecord::GetElementAt(int index) const { return ElementAt(index); }

}  // namespace tovik::trace
