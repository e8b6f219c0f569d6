#include "trace/CDecodedElement.h"

#include "trace/FrameDecode.h"

namespace tovik::trace {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void PutHex(char* out, unsigned value, int digits)
{
    for (int i = 0; i < digits; ++i)
        out[i] = kHexDigits[(value >> (4 * (digits - 1 - i))) & 0xF];
}

}  // namespace

CDecodedElement::CDecodedElement(const ElementDecode& decoded, std::string_view mnemonic)
    : m_indexSize(4),
      m_nameSize(static_cast<std::uint8_t>(decoded.name.size())),
      m_mnemonicSize(static_cast<std::uint16_t>(mnemonic.size())),
      m_name(decoded.name.data()),
      m_mnemonic(mnemonic.data())
{
    // "%04X" of the offset, "%02X" of identifier and length; a length that is cut off stays empty.
    PutHex(m_index, decoded.offset, 4);
    PutHex(m_identifier, decoded.identifier, 2);
    if (decoded.length >= 0) {
        PutHex(m_length, static_cast<unsigned>(decoded.length), 2);
        m_lengthSize = 2;
    }
}

}  // namespace tovik::trace
