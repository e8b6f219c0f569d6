#include "trace/CDecodedElement.h"

#include "trace/FrameDecode.h"

#include "platform/ByteText.h"

namespace tovik::trace {

CDecodedElement::CDecodedElement(const ElementDecode& decoded, std::string_view mnemonic)
    : m_indexSize(4),
      m_nameSize(static_cast<std::uint8_t>(decoded.name.size())),
      m_mnemonicSize(static_cast<std::uint16_t>(mnemonic.size())),
      m_name(decoded.name.data()),
      m_mnemonic(mnemonic.data())
{
    // "%04X" of the offset, "%02X" of identifier and length; a length that is cut off stays empty.
    platform::PutHexDigits(m_index, decoded.offset, 4);
    platform::PutHexByte(m_identifier, decoded.identifier);
    if (decoded.length >= 0) {
        platform::PutHexByte(m_length, static_cast<std::uint8_t>(decoded.length));
        m_lengthSize = 2;
    }
}

}  // namespace tovik::trace
