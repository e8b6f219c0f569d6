/*
 * Builds a version resource from key and text pairs and wraps it in a small PE image. Node puts
 * the tree together from the leaves up, each parent copying its finished children, and
 * VersionBlock uses it for the whole tree. PeImage makes that block first, because the sizes in
 * the headers depend on its length, then fills in headers and resource directory at fixed offsets
 * and appends the block.
 */
#include "tools/VersionImage.h"

#include "platform/ByteOrder.h"

#include <cstring>

namespace tovik::tools {
namespace {

void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}
void PutUtf16z(Bytes& b, std::string_view text)
{
    // Each byte becomes one UTF-16 unit, so text is taken as Latin-1. Without the unsigned cast,
    // 0xE9 could be sign-extended to 0xFFE9.
    for (char c : text)
        Put16(b, static_cast<unsigned char>(c));
    Put16(b, 0);
}
// Rounds the size up to a multiple of four with zeros: 5 becomes 8, and 8 stays.
void Pad4(Bytes& b) { b.resize((b.size() + 3) & ~std::size_t{3}); }

// One node of a version tree: length, value length, type, key, value, children, each aligned.
Bytes Node(std::string_view key, std::uint16_t type, const Bytes& value, std::uint16_t valueLength,
           const std::vector<Bytes>& children = {})
{
    Bytes b;
    // Holds the place of the length, which is written once the children are in.
    Put16(b, 0);
    Put16(b, valueLength);
    Put16(b, type);
    PutUtf16z(b, key);
    Pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
        // Padding goes before a child, so it starts on a multiple of four and its own inner
        // alignment still holds in the parent; the length leaves out padding after the last child.
        Pad4(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    WriteLe16(b.data(), static_cast<std::uint16_t>(b.size()));
    return b;
}

Bytes Text(std::string_view key, std::string_view text)
{
    Bytes value;
    PutUtf16z(value, text);
    // Text values are measured in characters with the closing zero, not in bytes: "1.28" gives 5.
    return Node(key, 1, value, static_cast<std::uint16_t>(text.size() + 1));
}

}  // namespace

VersionStrings DefaultVersionStrings()
{
    return {{"CompanyName", "Fenn Intl"}, {"FileVersion", "1.28"}, {"ProductVersion", "3.1.3"},
            {"Comments", "caf\xE9 \x01\x02"}};
}

Bytes VersionBlock(const VersionStrings& strings)
{
    // Thirteen words, 52 bytes, measured in bytes as a binary value. They do not follow the
    // strings passed in.
    Bytes fixed;
    for (std::uint32_t word : {0xFEEF04BDu, 0x00010000u, 0x00010001u, 0x0000001Cu, 0x00030001u, 0x00000003u, 0x3Fu,
                               0u, 0x00040004u, 3u, 6u, 0u, 0u})
        Put32(fixed, word);
    Bytes translation;
    // The language is in the low half and the code page in the high half; they must match the
    // string table's key 040904b0.
    Put32(translation, 0x04B00409);
    std::vector<Bytes> texts;
    for (const auto& [key, text] : strings)
        texts.push_back(Text(key, text));
    return Node("VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()),
                {Node("StringFileInfo", 1, {}, 0,
                      {Node("040904b0", 1, {}, 0,
                            texts)}),
                 Node("VarFileInfo", 1, {}, 0, {Node("Translation", 0, translation, 4)})});
}

Bytes PeImage(const VersionStrings& strings)
{
    Bytes version = VersionBlock(strings);
    Bytes image(kResourceFile, 0);
    image[0] = 'M';
    image[1] = 'Z';
    WriteLe32(&image[0x3C], kPeOffset);
    WriteLe32(&image[kPeOffset], 0x00004550);
    WriteLe16(&image[kPeOffset + 4], 0x14C);  // i386
    WriteLe16(&image[kPeOffset + 6], 1);      // sections
    WriteLe16(&image[kPeOffset + 20], 224);   // optional header size
    std::size_t optional = kPeOffset + 24;
    WriteLe16(&image[optional], 0x10B);
    WriteLe32(&image[optional + 92], 16);  // data directories
    const auto resourceSize = static_cast<std::uint32_t>(kVersionData + version.size());
    // Data directories take 8 bytes each from offset 96, and the resource directory is number 2.
    WriteLe32(&image[optional + 96 + 2 * 8], kResourceRva);
    WriteLe32(&image[optional + 96 + 2 * 8 + 4], resourceSize);
    std::memcpy(&image[kSectionTable], ".rsrc", 5);
    WriteLe32(&image[kSectionTable + 8], resourceSize);
    WriteLe32(&image[kSectionTable + 12], kResourceRva);
    WriteLe32(&image[kSectionTable + 16], resourceSize);
    WriteLe32(&image[kSectionTable + 20], kResourceFile);

    Bytes rsrc(kVersionData, 0);
    // Writes a directory table with a single ID entry: 16 bytes of header and 8 of entry, 0x18 in
    // all. Hence the tables at 0, 0x18 and 0x30 and the data entry at 0x48. The top bit of a
    // target says that it leads to another table.
    auto table = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        WriteLe16(&rsrc[at + 14], 1);
        WriteLe32(&rsrc[at + 16], id);
        WriteLe32(&rsrc[at + 20], target);
    };
    table(0x00, 16, 0x80000000u | 0x18);      // RT_VERSION
    table(0x18, 1, 0x80000000u | 0x30);       // VS_VERSION_INFO
    table(0x30, 0x409, kDataEntry);           // US English
    // The data entry wants an address in the loaded image, not an offset in the section: 0x1000 +
    // 0x58 = 0x1058.
    WriteLe32(&rsrc[kDataEntry], kResourceRva + kVersionData);
    WriteLe32(&rsrc[kDataEntry + 4], static_cast<std::uint32_t>(version.size()));
    rsrc.insert(rsrc.end(), version.begin(), version.end());
    image.insert(image.end(), rsrc.begin(), rsrc.end());
    return image;
}

}  // namespace tovik::tools
