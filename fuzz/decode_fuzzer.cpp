// Frame decoding on arbitrary input: the first byte is the direction octet, the rest the frame.
// Every text the decode hands out is read in full, so the sanitizers see a view that points
// outside its storage; the offsets of the decode are checked against the frame and the buffer.

#include "trace/FrameDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

unsigned Touch(std::string_view text)
{
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return sum;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string_view Checked(const tovik::trace::FrameDecode& decode, tovik::trace::TextRef ref)
{
    Require(std::size_t{ref.begin} + ref.size <= decode.text.size());
    return decode.Text(ref);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static tovik::trace::FrameDecode decode;   // reused, as the record objects reuse theirs
    const std::span<const std::uint8_t> frame(data + 1, size - 1);
    Require(tovik::trace::DecodeLapdFrame(frame, data[0], tovik::trace::kDefaultOptionMask, decode) == 1);

    unsigned sum = Touch(decode.source) + Touch(decode.frameType) + Touch(decode.teiMessage);
    for (tovik::trace::TextRef ref : {decode.address, decode.sendSeqText, decode.recvSeqText, decode.callRef, decode.message,
                               decode.messageName})
        sum += Touch(Checked(decode, ref));
    for (const tovik::trace::ElementDecode& element : decode.elements) {
        Require(element.offset < frame.size());
        Require(element.name.size() <= 16);
        sum += Touch(element.name) + Touch(element.detail) + Touch(Checked(decode, element.mnemonic));
        Require(decode.Text(element.mnemonic).size() <= 45);
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
