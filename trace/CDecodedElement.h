#pragma once
// One decoded information element of a Q.931 message, as the tree view and the listings show it:
// index, identifier, length, name and mnemonic. Its record owns it and the mnemonic's bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace tovik::trace {

struct ElementDecode;

class CDecodedElement {
public:
    CDecodedElement() = default;
    // mnemonic must outlive the element (it lives in the owning record's text storage).
    CDecodedElement(const ElementDecode& decoded, std::string_view mnemonic);

    std::string GetIndex() const { return std::string(IndexView()); }
    std::string GetIdentifier() const { return std::string(IdentifierView()); }
    std::string GetLength() const { return std::string(LengthView()); }
    std::string GetName() const { return std::string(NameView()); }
    std::string GetMnemonic() const { return std::string(MnemonicView()); }

    // The same texts without a copy, for the listings and the views.
    std::string_view IndexView() const { return {m_index, m_indexSize}; }
    std::string_view IdentifierView() const { return {m_identifier, 2}; }
    std::string_view LengthView() const { return {m_length, m_lengthSize}; }
    std::string_view NameView() const { return {m_name, m_nameSize}; }
    std::string_view MnemonicView() const { return {m_mnemonic, m_mnemonicSize}; }

private:
    // Short texts are kept in place: "%04X" of a frame offset is at most 4 characters, the
    // identifier and length 2 each.
    char m_index[4] = {};
    char m_identifier[2] = {};
    char m_length[2] = {};
    std::uint8_t m_indexSize = 0;
    std::uint8_t m_lengthSize = 0;
    std::uint8_t m_nameSize = 0;
    std::uint16_t m_mnemonicSize = 0;
    const char* m_name = nullptr;      // static table text
    const char* m_mnemonic = nullptr;  // in the record's text storage
};

}  // namespace tovik::trace
