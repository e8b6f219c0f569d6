/*
 * Checks the version resource reader against an executable image that tools::PeImage builds in
 * memory around the block from VersionBlock. Extraction finds the resource in the image and copies
 * it out, and the queries then walk that copy by path. For files, the size call comes first and
 * tells how large a buffer the second call needs. The remaining tests cut the image or the block,
 * or overwrite single fields, to check that bad lengths and offsets end in a defined error or a
 * bounded value.
 */
#include "platform/VersionInfo.h"

#include "platform/ByteOrder.h"
#include "platform/DataPaths.h"
#include "tests/support/TempDir.h"
#include "tools/VersionImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::platform {
namespace {

using tools::Bytes;
using tools::PeImage;
using tools::VersionBlock;
using tools::kPeOffset;
using tools::kSectionTable;
using tools::kResourceFile;
using tools::kDataEntry;
using tools::kVersionData;

// Turns a failed query into a marker text, so that it cannot be mistaken for a value that is
// present but empty.
std::string Query(const Bytes& info, const char* path)
{
    std::string value;
    return QueryVersionString(info, path, value) ? value : "<none>";
}

TEST(VersionInfo, StringsOfTheUsEnglishUnicodeBlock)
{
    Bytes info;
    // Starts as a nonzero code, so the check below shows that success is written and not just left
    // alone.
    ErrorCode error = 1;
    ASSERT_TRUE(ExtractVersionResource(PeImage(), info, &error));
    EXPECT_EQ(error, kErrorSuccess);
    EXPECT_EQ(info, VersionBlock());

    struct Case {
        const char* path;
        const char* expected;
    };
    // Names along the path ignore case. A language block that is absent is not replaced by the one
    // present (040704b0), and a path that stops at the string table or goes through the wrong
    // branch yields no text.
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
    // The high and low halves of the two words are the four version parts: 0x00010001 and 0x1C
    // read as 1.1.0.28. The version text is stored separately and says 1.28.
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
    // Host directory and backslashes are mixed on purpose: the reader has to turn the backslashes
    // into separators to find drivers/fenntav.sys.
    std::string path = dir.Path().string() + "\\drivers\\fenntav.sys";

    ErrorCode error = 1;
    std::uint32_t size = GetFileVersionInfoSize(path, &error);
    ASSERT_EQ(size, VersionBlock().size());
    Bytes info(size);
    ASSERT_TRUE(GetFileVersionInfo(path, size, info.data(), &error));
    EXPECT_EQ(Query(info, "\\StringFileInfo\\040904b0\\FileVersion"), "1.28");

    // Size 0 is the failure result here, and the reason is in the error code.
    EXPECT_EQ(GetFileVersionInfoSize(dir.Path().string() + "/fennisdn.dll", &error), 0u);
    EXPECT_EQ(error, kErrorFileNotFound);
}

// The product files that ship in the system folder (tools/ProductFilesMain.cpp wrote them), as the
// information sheet reads them: a new installation shows their versions, not the placeholders.
TEST(VersionInfo, TheShippedProductFilesCarryTheirVersions)
{
    struct Row {
        const char* file;
        const char* value;
        const char* expected;
    };
    const Row rows[] = {
        {"fennisdn.dll", "ProductVersion", "3.1.3.7"},
        {"fennisdn.dll", "FileVersion", "1.28.4"},
        {"drivers/fenntav.sys", "FileVersion", "2.4.11"},
        {"drivers/fennline.sys", "FileVersion", "2.4.9"},
    };
    for (const Row& row : rows) {
        const std::string path = detail::ShippedDataPath("system") + "/" + row.file;
        ErrorCode error = 0;
        const std::uint32_t size = GetFileVersionInfoSize(path, &error);
        // Must stop the test on 0, since the buffer and the read below depend on a real size.
        ASSERT_NE(size, 0u) << path << ": error " << error;
        Bytes info(size);
        ASSERT_TRUE(GetFileVersionInfo(path, size, info.data(), &error)) << path;
        EXPECT_EQ(Query(info, (std::string("\\StringFileInfo\\040904b0\\") + row.value).c_str()), row.expected)
            << row.file << " " << row.value;
    }
}

// Tries each length from 0 up to one byte short of the image. The error starts as success, so a
// failure that forgets to set it is noticed as well.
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

// One way to spoil a good image: apply edits it in place, and expected is the error that
// extraction must then report.
struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    ErrorCode expected;
};

class VersionInfoDamaged : public testing::TestWithParam<Damage> {};

// Builds a new image for each case, so the damage of one case does not carry over into another.
TEST_P(VersionInfoDamaged, FailsWithoutReadingAstray)
{
    Bytes image = PeImage();
    GetParam().apply(image);
    Bytes info;
    ErrorCode error = kErrorSuccess;
    EXPECT_FALSE(ExtractVersionResource(image, info, &error));
    EXPECT_EQ(error, GetParam().expected);
}

// The optional header follows the 4 byte PE signature and the 20 byte file header.
constexpr std::size_t kOptional = kPeOffset + 24;
// File offset of the version block. Its key starts 6 bytes in, behind three 16 bit words, the
// first of which is the length.
const std::size_t kVersionAt = kResourceFile + kVersionData;

// The error tells how far the reader got: damaged headers, sections or data locations give a bad
// format, a directory that does not lead to the version type gives type not found, and a bad
// version block gives data not found. In the 32 bit optional header the directory count is at 92
// and the table at 96 with 8 bytes per entry, so 96 + 16 is entry 2, the resources. A count of 2
// covers only entries 0 and 1 and leaves it out.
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
                   // Fills everything from the key to the end of the image with letters, so the
                   // search for the key's terminator has to stop at a boundary.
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
    // Starts at 2 and so leaves the first word, the length of the whole block, intact. Each other
    // word is replaced in turn on a fresh copy.
    for (std::size_t at = 2; at + 2 <= good.size(); at += 2) {
        for (std::uint16_t word : {std::uint16_t{0}, std::uint16_t{5}, std::uint16_t{0xFFFF}}) {
            Bytes info = good;
            WriteLe16(&info[at], word);
            std::string value;
            // Not finding the value is fine here; only a value that is found has to keep within
            // its limit.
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
        // The lookup must fail wherever the cut falls, not only when it goes through the wanted
        // string.
        EXPECT_FALSE(QueryVersionString(cut, "\\StringFileInfo\\040904b0\\Comments", value)) << length;
    }
}

}  // namespace
}  // namespace tovik::platform
