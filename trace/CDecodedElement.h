#pragma once
// One decoded information element of a Q.931 message, as the tree view and the listings show it:
// index, identifier, length, name and mnemonic. It lives inside its record's block (CTraceRecord.h)
// and finds its mnemonic there, so it is never copied.

#include <cstdint>
#include <string>
#include <string_view>

namespace tovik::trace {

struct ElementDecode;

class CDecodedElement {
public:
    // Placed by its record: mnemonicAt is where the mnemonic's characters lie, counted from the
    // element itself.
    CDecodedElement(const ElementDecode& decoded, std::uint16_t mnemonicAt, std::uint16_t mnemonicSize);
    CDecodedElement(const CDecodedElement&) = delete;
    CDecodedElement& operator=(const CDecodedElement&) = delete;

    std::string GetIndex() const { return std::string(IndexView()); }
    std::string GetIdentifier() const { return std::string(IdentifierView()); }
    std::string GetLength() const { return std::string(LengthView()); }
    std::string GetName() const { return std::string(NameView()); }
    std::string GetMnemonic() const { return std::string(MnemonicView()); }

    // The same texts without a copy, for the listings and the views.
    std::string_view IndexView() const { return {m_index, sizeof m_index}; }
    std::string_view IdentifierView() const;
    std::string_view LengthView() const;
    // The element's table name ("%-15s"); empty outside codeset 0.
    std::string_view NameView() const;
    std::string_view MnemonicView() const
    {
        return {reinterpret_cast<const char*>(this) + m_mnemonicAt, m_mnemonicSize};
    }

private:
    static constexpr std::uint8_t kHasLength = 0x01;
    static constexpr std::uint8_t kNamed = 0x02;        // read in codeset 0
    static constexpr std::uint8_t kSingleOctet = 0x04;

    char m_index[4];  // "%04X" of the frame offset: at most 4 digits
    std::uint8_t m_identifier;
    std::uint8_t m_length;
    std::uint8_t m_flags = 0;
    std::uint8_t m_spare = 0;
    std::uint16_t m_mnemonicAt;
    std::uint16_t m_mnemonicSize;
};

}  // namespace tovik::trace
