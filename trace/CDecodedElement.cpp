/*
 * Holds one information element in a few bytes and makes its texts on demand. The constructor
 * keeps the raw octets and three flags. The views then look up the hex digits and the table name
 * from these, so only the index digits are stored as text here.
 */
#include "trace/CDecodedElement.h"

#include "trace/FrameDecode.h"
#include "trace/ProtocolTables.h"

#include "platform/ByteText.h"

#include <array>

namespace tovik::trace {
namespace {

// "%02X" of every octet, one after the other, so that an octet's text is a view of two of them.
consteval std::array<char, 512> HexOctetTexts()
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::array<char, 512> texts{};
    for (std::size_t value = 0; value < 256; ++value) {
        // The high digit comes first: value 0x2F (47) puts "2" at 94 and "F" at 95.
        texts[2 * value] = kDigits[value >> 4];
        texts[2 * value + 1] = kDigits[value & 0xF];
    }
    return texts;
}

constexpr std::array<char, 512> kHexOctetTexts = HexOctetTexts();

std::string_view HexOctetText(std::uint8_t value)
{
    // The view points into the constant table, so it stays valid after the element is gone.
    return {kHexOctetTexts.data() + 2 * std::size_t{value}, 2};
}

}  // namespace

CDecodedElement::CDecodedElement(const ElementDecode& decoded, std::uint16_t mnemonicAt, std::uint16_t mnemonicSize)
    : m_identifier(decoded.identifier),
      m_length(static_cast<std::uint8_t>(decoded.length)),
      m_mnemonicAt(mnemonicAt),
      m_mnemonicSize(mnemonicSize)
{
    // Fills all of m_index and leaves no final 0, which is why IndexView gives the size itself.
    platform::PutHexDigits(m_index, decoded.offset, sizeof m_index);
    // A negative length means that there was none to read. The cast in m_length loses that, so the
    // flag has to carry it.
    if (decoded.length >= 0)
        m_flags |= kHasLength;
    if (!decoded.name.empty())
        m_flags |= kNamed;
    if (decoded.singleOctet)
        m_flags |= kSingleOctet;
}

std::string_view CDecodedElement::IdentifierView() const
{
    return HexOctetText(m_identifier);
}

std::string_view CDecodedElement::LengthView() const
{
    // A length that is cut off stays empty.
    return (m_flags & kHasLength) != 0 ? HexOctetText(m_length) : std::string_view();
}

std::string_view CDecodedElement::NameView() const
{
    if ((m_flags & kNamed) == 0)
        return {};
    // The name is not stored. The flag repeats the decoder's choice between the two tables, which
    // the identifier alone does not tell.
    return (m_flags & kSingleOctet) != 0 ? SingleOctetElementName(m_identifier) : ElementName(m_identifier);
}

}  // namespace tovik::trace
