#include "platform/VersionInfo.h"

#include "platform/ByteOrder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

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
    for (char c : text)
        Put16(b, static_cast<unsigned char>(c));
    Put16(b, 0);
}
void Pad4(Bytes& b) { b.resize((b.size() + 3) & ~std::size_t{3}); }

// One node of a version tree: length, value length, type, key, value, children, each aligned.
Bytes Node(std::string_view key, std::uint16_t type, const Bytes& value, std::uint16_t valueLength,
           const std::vector<Bytes>& children = {})
{
    Bytes b;
    Put16(b, 0);
    Put16(b, valueLength);
    Put16(b, type);
    PutUtf16z(b, key);
    Pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children) {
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
    return Node(key, 1, value, static_cast<std::uint16_t>(text.size() + 1));
}

Bytes VersionBlock()
{
    Bytes fixed;
    for (std::uint32_t word : {0xFEEF04BDu, 0x00010000u, 0x00010001u, 0x0000001Cu, 0x00030001u, 0x00000003u, 0x3Fu,
                               0u, 0x00040004u, 3u, 6u, 0u, 0u})
        Put32(fixed, word);
    Bytes translation;
    Put32(translation, 0x04B00409);
    return Node("VS_VERSION_INFO", 0, fixed, static_cast<std::uint16_t>(fixed.size()),
                {Node("StringFileInfo", 1, {}, 0,
                      {Node("040904b0", 1, {}, 0,
                            {Text("CompanyName", "Fenn Intl"), Text("FileVersion", "1.28"),
                             Text("ProductVersion", "3.1.3"), Text("Comments", "caf\xE9 \x01\x02")})}),
                 Node("VarFileInfo", 1, {}, 0, {Node("Translation", 0, translation, 4)})});
}

// Offsets of interest in the image below.
constexpr std::size_t kPeOffset = 0x40;
constexpr std::size_t kSectionTable = kPeOffset + 24 + 224;
constexpr std::size_t kResourceFile = 0x200;
constexpr std::uint32_t kResourceRva = 0x1000;
constexpr std::size_t kDataEntry = 0x48;
constexpr std::size_t kVersionData = 0x58;

// A PE32 image with one section holding a resource directory with one version resource, which
// ends the file.
Bytes PeImage()
{
    Bytes version = VersionBlock();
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
    WriteLe32(&image[optional + 96 + 2 * 8], kResourceRva);
    WriteLe32(&image[optional + 96 + 2 * 8 + 4], resourceSize);
    std::memcpy(&image[kSectionTable], ".rsrc", 5);
    WriteLe32(&image[kSectionTable + 8], resourceSize);
    WriteLe32(&image[kSectionTable + 12], kResourceRva);
    WriteLe32(&image[kSectionTable + 16], resourceSize);
    WriteLe32(&image[kSectionTable + 20], kResourceFile);

    Bytes rsrc(kVersionData, 0);
    auto table = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        WriteLe16(&rsrc[at + 14], 1);
        WriteLe32(&rsrc[at + 16], id);
        WriteLe32(&rsrc[at + 20], target);
    };
    table(0x00, 16, 0x80000000u | 0x18);      // RT_VERSION
    table(0x18, 1, 0x80000000u | 0x30);       // VS_VERSION_INFO
    table(0x30, 0x409, kDataEntry);           // US English
    WriteLe32(&rsrc[kDataEntry], kResourceRva + kVersionData);
    WriteLe32(&rsrc[kDataEntry + 4], static_cast<std::uint32_t>(version.size()));
    rsrc.insert(rsrc.end(), version.begin(), version.end());
    image.insert(image.end(), rsrc.begin(), rsrc.end());
    return image;
}

std::string Query(const Bytes& info, const char* path)
{
    std::string value;
    return QueryVersionString(info, path, value) ? value : "<none>";
}

TEST(VersionInfo, StringsOfTheUsEnglishUnicodeBlock)
{
    Bytes info;
    ErrorCode error = 1;
    ASSERT_TRUE(ExtractVersionResource(PeImage(), info, &error));
    EXPECT_EQ(error, kErrorSuccess);
    EXPECT_EQ(info, VersionBlock());

    struct Case {
        const char* path;
        const char* expected;
    };
    for (Case c : {Case{"\\StringFileInfo\\040904b0\\ProductVersion", "3.1.3"},
                   Case{"\\StringFileInfo\\040904b0\\FileVersion", "1.28"},
                   Case{"\\StringFileInfo\\040904b0\\CompanyName", "Fenn Intl"},
                   Case{"\\StringFileInfo\\040904b0\\Comments", "caf\xE9 \x01\x02"},
                   Case{"\\stringfileinfo\\040904B0\\fileversion", "1.28"},
                   Case{"\\StringFileInfo\\040904b0\\LegalCopyright", "<none>"},
                   Case{"\\StringFileInfo\\040704b0\\FileVersion", "<none>"},
                   Case{"\\StringFileInfo\\040904b0", "<none>"},
                   Case{"\\VarFileInfo\\FileVersion", "<none>"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Query(info, c.path), c.expected);
    }

    FixedFileInfo fixed;
    ASSERT_TRUE(QueryFixedFileInfo(info, fixed));
    EXPECT_EQ(fixed.fileVersionMs, 0x00010001u);
    EXPECT_EQ(fixed.fileVersionLs, 0x1Cu);
    EXPECT_EQ(fixed.productVersionMs, 0x00030001u);
    EXPECT_EQ(fixed.fileType, 3u);
}

TEST(VersionInfo, ReadFromAFileNamedTheOriginalWay)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.File("drivers"));
    test::WriteFileBytes(dir.File("drivers/fenntav.sys"), PeImage());
    std::string path = dir.Path().string() + "\\drivers\\fenntav.sys";

    ErrorCode error = 1;
    std::uint32_t size = GetFileVersionInfoSize(path, &error);
    ASSERT_EQ(size, VersionBlock().size());
    Bytes info(size);
    ASSERT_TRUE(GetFileVersionInfo(path, size, info.data(), &error));
    EXPECT_EQ(Query(info, "\\StringFileInfo\\040904b0\\FileVersion"), "1.28");

    EXPECT_EQ(GetFileVersionInfoSize(dir.Path().string() + "/fennisdn.dll", &error), 0u);
    EXPECT_EQ(error, kErrorFileNotFound);
}

TEST(VersionInfo, EveryTruncationFailsCleanly)
{
    const Bytes image = PeImage();
    for (std::size_t length = 0; length < image.size(); ++length) {
        // Copied, so that the sanitizers see a read past the cut as one past the allocation.
        Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length));
        Bytes info;
        ErrorCode error = kErrorSuccess;
        EXPECT_FALSE(ExtractVersionResource(cut, info, &error)) << length;
        EXPECT_NE(error, kErrorSuccess) << length;
    }
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    ErrorCode expected;
};

class VersionInfoDamaged : public testing::TestWithParam<Damage> {};

TEST_P(VersionInfoDamaged, FailsWithoutReadingAstray)
{
    Bytes image = PeImage();
    GetParam().apply(image);
    Bytes info;
    ErrorCode error = kErrorSuccess;
    EXPECT_FALSE(ExtractVersionResource(image, info, &error));
    EXPECT_EQ(error, GetParam().expected);
}

constexpr std::size_t kOptional = kPeOffset + 24;
const std::size_t kVersionAt = kResourceFile + kVersionData;

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionInfoDamaged,
    testing::Values(
        Damage{"NotMz", [](Bytes& b) { b[0] = 'X'; }, kErrorBadExeFormat},
        Damage{"PeOffsetOutside", [](Bytes& b) { WriteLe32(&b[0x3C], 0xFFFFFFF0u); }, kErrorBadExeFormat},
        Damage{"NoPeSignature", [](Bytes& b) { b[kPeOffset] = 'N'; }, kErrorBadExeFormat},
        Damage{"UnknownOptionalMagic", [](Bytes& b) { WriteLe16(&b[kOptional], 0x107); }, kErrorBadExeFormat},
        Damage{"OptionalHeaderPastEnd", [](Bytes& b) { WriteLe16(&b[kPeOffset + 20], 0xFFFF); }, kErrorBadExeFormat},
        Damage{"TooManySections", [](Bytes& b) { WriteLe16(&b[kPeOffset + 6], 0xFFFF); }, kErrorBadExeFormat},
        Damage{"NoResourceDirectory", [](Bytes& b) { WriteLe32(&b[kOptional + 92], 2); }, kErrorResourceTypeNotFound},
        Damage{"ResourceRvaInNoSection", [](Bytes& b) { WriteLe32(&b[kOptional + 96 + 16], 0x9000); },
               kErrorBadExeFormat},
        Damage{"SectionDataPastEnd", [](Bytes& b) { WriteLe32(&b[kSectionTable + 20], 0x7FFFFFF0u); },
               kErrorBadExeFormat},
        Damage{"NoVersionType", [](Bytes& b) { WriteLe32(&b[kResourceFile + 16], 6); }, kErrorResourceTypeNotFound},
        Damage{"EntryCountPastDirectory", [](Bytes& b) { WriteLe16(&b[kResourceFile + 14], 0xFFFF); },
               kErrorResourceTypeNotFound},
        Damage{"SubdirectoryPastDirectory",
               [](Bytes& b) { WriteLe32(&b[kResourceFile + 20], 0x80000000u | 0xFFFFF0u); },
               kErrorResourceTypeNotFound},
        Damage{"DataLargerThanSection", [](Bytes& b) { WriteLe32(&b[kResourceFile + kDataEntry + 4], 0x10000); },
               kErrorBadExeFormat},
        Damage{"DataRvaWraps", [](Bytes& b) { WriteLe32(&b[kResourceFile + kDataEntry], 0xFFFFFFFFu); },
               kErrorBadExeFormat},
        Damage{"VersionLengthPastResource", [](Bytes& b) { WriteLe16(&b[kVersionAt], 0xFFFF); },
               kErrorResourceDataNotFound},
        Damage{"VersionKeyUnterminated",
               [](Bytes& b) {
                   for (std::size_t i = kVersionAt + 6; i < b.size(); i += 2)
                       WriteLe16(&b[i], 'A');
               },
               kErrorResourceDataNotFound},
        Damage{"NotAVersionBlock", [](Bytes& b) { WriteLe16(&b[kVersionAt + 6], 'X'); }, kErrorResourceDataNotFound}),
    [](const auto& param) { return std::string(param.param.name); });

// Whatever word of the tree lies (a length, a key, a value), a value found never reaches beyond
// its own node.
TEST(VersionInfo, LyingWordsInsideTheTreeStayWithinTheirNode)
{
    const Bytes good = VersionBlock();
    for (std::size_t at = 2; at + 2 <= good.size(); at += 2) {
        for (std::uint16_t word : {std::uint16_t{0}, std::uint16_t{5}, std::uint16_t{0xFFFF}}) {
            Bytes info = good;
            WriteLe16(&info[at], word);
            std::string value;
            if (QueryVersionString(info, "\\StringFileInfo\\040904b0\\ProductVersion", value)) {
                EXPECT_LE(value.size(), 6u) << at;  // "3.1.3" and its terminator
            }
            if (QueryVersionString(info, "\\VarFileInfo\\Translation", value)) {
                EXPECT_LE(value.size(), 2u) << at;
            }
        }
    }
    // And a block cut anywhere never yields more than it holds.
    for (std::size_t length = 0; length < good.size(); ++length) {
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        std::string value;
        EXPECT_FALSE(QueryVersionString(cut, "\\StringFileInfo\\040904b0\\Comments", value)) << length;
    }
}

}  // namespace
}  // namespace tovik::platform
