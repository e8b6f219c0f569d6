/*
 * Compares a text with its stored expected file, or rewrites that file on request; paths start at
 * TOVIK_SOURCE_DIR, or at the working directory if it is unset.
 */
#include "tests/support/Golden.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tovik::test {

std::filesystem::path GoldenFilePath(std::string_view folder, const std::string& name)
{
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests" / folder / "golden" / name;
}

void CompareWithGoldenFile(const std::string& actual, std::string_view folder, const std::string& name)
{
    const std::filesystem::path path = GoldenFilePath(folder, name);
    // Only the variable's presence counts, so even an empty value rewrites the file.
    if (std::getenv("TOVIK_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << actual;
        ADD_FAILURE() << "wrote " << path << "; read it against the layout rules before relying on it";
        return;
    }
    // Ends the function here, so a missing file is not compared as empty text.
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_EQ(actual, ReadFileText(path)) << "compared with " << path;
}

}  // namespace tovik::test
