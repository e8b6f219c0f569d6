/*
 * Pulls the version resource out of a PE file and answers queries on it. PeImage parses the
 * headers, turns image addresses into file offsets through the section table and walks the
 * resource directory to the data; ReadNode, Root and FindPath then walk the tree of nodes inside
 * that data. The file functions load the whole file and go through ExtractVersionResource, so
 * asking for the size and then for the data reads the file twice. The query functions work on the
 * extracted block alone. Field reads return optionals, dereferenced untested where an earlier
 * range check covers them.
 */
#include "platform/VersionInfo.h"

#include "platform/FieldReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace tovik::platform {
namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
// In a directory entry, marks a name field that refers to a string instead of an id, and a target
// that is a subdirectory instead of a data entry.
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BDu;
// Larger files are not driver files; refusing them keeps a stray path from filling memory.
constexpr std::uint64_t kLargestFile = 64u * 1024 * 1024;

void SetError(ErrorCode* error, ErrorCode value)
{
    if (error)
        *error = value;
}


struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawPointer;
};

// The headers of a PE image as far as the resources need them.
class PeImage {
public:
    explicit PeImage(std::span<const std::uint8_t> image) : m_image(image) {}

    // False when this is not a PE image with sane headers.
    bool ParseHeaders()
    {
        if (!m_image.Holds(0, 64) || *m_image.Le16(0) != 0x5A4D)  // "MZ"
            return false;
        // 0x3C is the last field of the 64-byte DOS header checked above; it holds the file offset
        // of the PE signature.
        std::uint64_t pe = *m_image.Le32(0x3C);
        if (!m_image.Holds(pe, 24) || *m_image.Le32(pe) != 0x00004550)  // "PE\0\0"
            return false;
        // The 24 bytes checked are the 4-byte signature and the 20-byte file header, so the fields
        // at +6 and +20 are covered.
        std::uint16_t sections = *m_image.Le16(pe + 6);
        std::uint16_t optionalSize = *m_image.Le16(pe + 20);
        std::uint64_t optional = pe + 24;
        auto magic = m_image.Le16(optional);
        if (!magic || !m_image.Holds(optional, optionalSize))
            return false;
        // Both offsets count from the start of the optional header. PE32+ has wider fields ahead
        // of them, which moves them 16 bytes further.
        std::uint64_t countAt = 0;
        std::uint64_t directoriesAt = 0;
        if (*magic == 0x10B) {  // PE32
            countAt = 92;
            directoriesAt = 96;
        } else if (*magic == 0x20B) {  // PE32+
            countAt = 108;
            directoriesAt = 112;
        } else {
            return false;
        }
        // The count must lie within the declared optional header, not merely within the file.
        if (countAt + 4 > optionalSize)
            return false;
        std::uint32_t directoryCount = *m_image.Le32(optional + countAt);
        constexpr std::uint32_t kResourceDirectory = 2;
        // A directory entry is 8 bytes, an address and a size. In PE32 the resource entry sits at
        // 96 + 16 = 112, so the optional header must have at least 120 bytes. Otherwise both
        // fields stay 0 and the headers still parse; VersionResource then reports the type as not
        // found.
        if (directoryCount > kResourceDirectory && directoriesAt + (kResourceDirectory + 1) * 8 <= optionalSize) {
            m_resourceRva = *m_image.Le32(optional + directoriesAt + kResourceDirectory * 8);
            m_resourceSize = *m_image.Le32(optional + directoriesAt + kResourceDirectory * 8 + 4);
        }
        std::uint64_t table = optional + optionalSize;
        if (!m_image.Holds(table, std::uint64_t{sections} * 40))
            return false;
        for (std::uint16_t i = 0; i < sections; ++i) {
            std::uint64_t at = table + std::uint64_t{i} * 40;
            // The file stores the virtual size (+8) before the virtual address (+12), while
            // Section starts with the address, hence the order of the offsets.
            m_sections.push_back({*m_image.Le32(at + 12), *m_image.Le32(at + 8), *m_image.Le32(at + 16),
                                  *m_image.Le32(at + 20)});
        }
        return true;
    }

    bool HasResources() const { return m_resourceRva != 0 && m_resourceSize != 0; }

    // The file offset of length bytes at rva, when they all lie in one section's data in the file.
    std::optional<std::uint64_t> FileOffset(std::uint64_t rva, std::uint64_t length) const
    {
        for (const Section& s : m_sections) {
            if (rva < s.virtualAddress)
                continue;
            std::uint64_t into = rva - s.virtualAddress;
            // The larger size decides whether the section owns the address, but only the raw part
            // has bytes in the file. With a virtual size of 0x1000 and a raw size of 0x600, an
            // address 0x800 into the section is claimed here and refused below.
            std::uint64_t extent = std::max(s.virtualSize, s.rawSize);
            if (into >= extent)
                continue;
            // Testing into first keeps rawSize - into from wrapping.
            if (into > s.rawSize || length > s.rawSize - into)
                return std::nullopt;  // not (all) in the file
            std::uint64_t offset = std::uint64_t{s.rawPointer} + into;
            if (!m_image.Holds(offset, length))
                return std::nullopt;
            return offset;
        }
        return std::nullopt;
    }

    // Finds the version resource's data; error says why not.
    bool VersionResource(std::span<const std::uint8_t>& data, ErrorCode& error) const
    {
        // error is set ahead of a stage to the code its plain failures mean, and replaced where
        // the cause is a bad address.
        error = kErrorResourceTypeNotFound;
        if (!HasResources())
            return false;
        auto base = FileOffset(m_resourceRva, m_resourceSize);
        if (!base) {
            error = kErrorBadExeFormat;
            return false;
        }
        FieldReader directory(m_image.Bytes(*base, m_resourceSize));

        // Three levels: type, then name, then language. The first name and language are taken.
        auto type = FindEntry(directory, 0, kResourceTypeVersion, true);
        if (!type)
            return false;
        error = kErrorResourceDataNotFound;
        auto name = FindEntry(directory, *type, std::nullopt, true);
        if (!name)
            return false;
        auto language = FindEntry(directory, *name, std::nullopt, false);
        if (!language)
            return false;
        // The data entry holds an image address, not an offset within the directory, so it goes
        // through FileOffset again.
        auto dataRva = directory.Le32(*language);
        auto dataSize = directory.Le32(*language + 4);
        if (!dataRva || !dataSize || *dataSize == 0)
            return false;
        auto offset = FileOffset(*dataRva, *dataSize);
        if (!offset) {
            error = kErrorBadExeFormat;
            return false;
        }
        data = m_image.Bytes(*offset, *dataSize);
        error = kErrorSuccess;
        return true;
    }

private:
    // In the directory table at offset, the target of the entry with that id (any entry when id is
    // empty) that is a subdirectory (or a data entry); an offset within the resource directory.
    static std::optional<std::uint64_t> FindEntry(const FieldReader& directory, std::uint64_t offset,
                                                  std::optional<std::uint32_t> id, bool subdirectory)
    {
        // The 16-byte table header ends with the counts of named and id entries; the 8-byte
        // entries of both kinds follow in one run.
        auto named = directory.Le16(offset + 12);
        auto ids = directory.Le16(offset + 14);
        if (!named || !ids)
            return std::nullopt;
        std::uint64_t count = std::uint64_t{*named} + *ids;
        std::uint64_t entries = offset + 16;
        if (!directory.Holds(entries, count * 8))
            return std::nullopt;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint32_t nameField = *directory.Le32(entries + i * 8);
            std::uint32_t target = *directory.Le32(entries + i * 8 + 4);
            if (id && ((nameField & kHighBit) || nameField != *id))
                continue;
            if (((target & kHighBit) != 0) != subdirectory)
                continue;
            // A table header and a data entry are both 16 bytes. Only three levels are walked, so
            // a table pointing back at itself cannot make a loop.
            std::uint64_t targetOffset = target & ~kHighBit;
            // An entry whose target lies outside the directory is passed over, so a later one can
            // still match.
            if (!directory.Holds(targetOffset, 16))
                continue;
            return targetOffset;
        }
        return std::nullopt;
    }

    FieldReader m_image;
    std::uint32_t m_resourceRva = 0;
    std::uint32_t m_resourceSize = 0;
    std::vector<Section> m_sections;
};

// One node of the version tree: wLength, wValueLength, wType, key, value, children.
struct VersionNode {
    std::uint64_t end = 0;  // one past the node
    std::u16string key;
    std::uint64_t valueOffset = 0;
    std::uint64_t valueLength = 0;  // in bytes, within the node
    bool text = false;
    std::uint64_t children = 0;  // offset of the first child
};

// Rounds up to a multiple of 4, counted from the start of the version block: 38 becomes 40, and 40
// stays 40.
std::uint64_t Align4(std::uint64_t offset)
{
    return (offset + 3) & ~std::uint64_t{3};
}

// Reads the node at offset, which must end by limit, the end of its parent or of the block. A node
// that overruns is refused, while a value that claims too much is cut to the node's end. For the
// root, the 15-character key takes bytes 6 to 35, its terminator 36 and 37, and the value starts
// at 40.
std::optional<VersionNode> ReadNode(const FieldReader& info, std::uint64_t offset, std::uint64_t limit)
{
    auto length = info.Le16(offset);
    auto valueLength = info.Le16(offset + 2);
    auto type = info.Le16(offset + 4);
    // Six bytes are the three words just read. Refusing a shorter length also guarantees that a
    // walk over siblings moves forward.
    if (!length || !valueLength || !type || *length < 6 || offset + *length > limit)
        return std::nullopt;
    VersionNode node;
    node.end = offset + *length;
    std::uint64_t at = offset + 6;
    for (;; at += 2) {
        if (at + 2 > node.end)
            return std::nullopt;  // the key has no terminator within the node
        std::uint16_t unit = *info.Le16(at);
        if (unit == 0)
            break;
        node.key += static_cast<char16_t>(unit);
    }
    // Alignment can step past the end of a node without a value; the clamp keeps the subtraction
    // for valueLength from wrapping.
    node.valueOffset = std::min(Align4(at + 2), node.end);
    node.text = *type == 1;
    // A text value's length counts characters, a binary one's bytes.
    std::uint64_t wanted = node.text ? std::uint64_t{*valueLength} * 2 : *valueLength;
    node.valueLength = std::min(wanted, node.end - node.valueOffset);
    // With nothing left after the value this equals end, and the child loop in FindPath does not
    // run.
    node.children = std::min(Align4(node.valueOffset + node.valueLength), node.end);
    return node;
}

bool SameKey(const std::u16string& key, std::string_view wanted)
{
    if (key.size() != wanted.size())
        return false;
    // Folds A to Z only, independent of the locale: 'F' (0x46) becomes 0x66, the same as 'f'.
    auto fold = [](unsigned c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; };
    for (std::size_t i = 0; i < key.size(); ++i)
        if (fold(key[i]) != fold(static_cast<unsigned char>(wanted[i])))
            return false;
    return true;
}

// The root node of a version block, checked to be VS_VERSION_INFO.
std::optional<VersionNode> Root(const FieldReader& info)
{
    auto root = ReadNode(info, 0, info.Size());
    if (!root || !SameKey(root->key, "VS_VERSION_INFO"))
        return std::nullopt;
    return root;
}

// Descends from the root one key at a time, looking up each part among the children of the node
// found before. Empty parts are skipped, so a leading backslash makes no difference and a lone one
// yields the root. A part that is not found empties node, which ends the loop.
std::optional<VersionNode> FindPath(const FieldReader& info, std::string_view path)
{
    auto node = Root(info);
    while (node && !path.empty()) {
        auto slash = path.find('\\');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty())
            continue;
        std::optional<VersionNode> found;
        for (std::uint64_t child = node->children; child < node->end;) {
            auto candidate = ReadNode(info, child, node->end);
            // An unreadable child gives no position for the next one, so the search of this level
            // ends here.
            if (!candidate)
                break;
            if (SameKey(candidate->key, part)) {
                found = candidate;
                break;
            }
            // The next sibling starts on a 4-byte boundary, which the node's own length need not
            // reach.
            child = Align4(candidate->end);
        }
        node = found;
    }
    return node;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, ErrorCode* error)
{
    std::string native = path;
    std::replace(native.begin(), native.end(), '\\', '/');
    std::ifstream in(native, std::ios::binary | std::ios::ate);
    if (!in) {
        SetError(error, kErrorFileNotFound);
        return false;
    }
    // The stream was opened at its end, so the position is the size. A failed tellg gives -1,
    // which converts to a huge value and is refused by the limit.
    auto size = static_cast<std::uint64_t>(in.tellg());
    if (size > kLargestFile) {
        SetError(error, kErrorBadExeFormat);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        SetError(error, kErrorGenFailure);
        return false;
    }
    return true;
}

bool LoadVersionResource(const std::string& path, std::vector<std::uint8_t>& resource, ErrorCode* error)
{
    std::vector<std::uint8_t> image;
    return ReadWholeFile(path, image, error) && ExtractVersionResource(image, resource, error);
}

}  // namespace

bool ExtractVersionResource(std::span<const std::uint8_t> image, std::vector<std::uint8_t>& resource,
                            ErrorCode* error)
{
    PeImage pe(image);
    if (!pe.ParseHeaders()) {
        SetError(error, kErrorBadExeFormat);
        return false;
    }
    std::span<const std::uint8_t> data;
    ErrorCode why = kErrorSuccess;
    if (!pe.VersionResource(data, why)) {
        SetError(error, why);
        return false;
    }
    // A resource whose root node does not parse counts as missing data. resource is not touched on
    // this or an earlier failure.
    if (!Root(FieldReader(data))) {
        SetError(error, kErrorResourceDataNotFound);
        return false;
    }
    // data is a view into image, which is a local buffer when LoadVersionResource calls, so the
    // bytes are copied out.
    resource.assign(data.begin(), data.end());
    SetError(error, kErrorSuccess);
    return true;
}

std::uint32_t GetFileVersionInfoSize(const std::string& path, ErrorCode* error)
{
    std::vector<std::uint8_t> resource;
    if (!LoadVersionResource(path, resource, error))
        return 0;
    return static_cast<std::uint32_t>(resource.size());
}

bool GetFileVersionInfo(const std::string& path, std::uint32_t size, void* data, ErrorCode* error)
{
    std::vector<std::uint8_t> resource;
    if (!data || !LoadVersionResource(path, resource, error)) {
        if (!data)
            SetError(error, kErrorInvalidParameter);
        return false;
    }
    // The smaller size wins; in a larger buffer the bytes after the resource stay as they were.
    std::memcpy(data, resource.data(), std::min<std::size_t>(size, resource.size()));
    return true;
}

bool QueryVersionString(std::span<const std::uint8_t> info, std::string_view subBlock, std::string& value)
{
    FieldReader bytes(info);
    auto node = FindPath(bytes, subBlock);
    if (!node || node->valueLength == 0)
        return false;
    value.clear();
    // Ends at the first zero unit or at the end of the value, so a text without a terminator is
    // accepted and an odd last byte is ignored.
    for (std::uint64_t at = node->valueOffset; at + 2 <= node->valueOffset + node->valueLength; at += 2) {
        std::uint16_t unit = *bytes.Le16(at);
        if (unit == 0)
            break;
        // 0xE9 is kept as one byte, while 0x20AC becomes '?'.
        value += unit <= 0xFF ? static_cast<char>(unit) : '?';
    }
    return true;
}

bool QueryFixedFileInfo(std::span<const std::uint8_t> info, FixedFileInfo& fixed)
{
    FieldReader bytes(info);
    auto root = Root(bytes);
    // 52 bytes are 13 words of 32 bits, so the indices up to 9 used below are in range.
    if (!root || root->valueLength < 52 || *bytes.Le32(root->valueOffset) != kFixedSignature)
        return false;
    // index counts from the signature, which is word 0; word(2) reads at offset 8.
    auto word = [&](int index) { return *bytes.Le32(root->valueOffset + 4 * static_cast<std::uint64_t>(index)); };
    fixed.fileVersionMs = word(2);
    fixed.fileVersionLs = word(3);
    fixed.productVersionMs = word(4);
    fixed.productVersionLs = word(5);
    fixed.fileFlags = word(7);
    fixed.fileOs = word(8);
    fixed.fileType = word(9);
    return true;
}

}  // namespace tovik::platform
