#pragma once
// Expected files of the golden tests, under tests/FOLDER/golden. With TOVIK_UPDATE_GOLDEN set,
// CompareWithGoldenFile writes the file instead and fails, so that a rewritten file is read before
// it counts.

#include <filesystem>
#include <string>
#include <string_view>

namespace tovik::test {

std::filesystem::path GoldenFilePath(std::string_view folder, const std::string& name);
void CompareWithGoldenFile(const std::string& actual, std::string_view folder, const std::string& name);

}  // namespace tovik::test
