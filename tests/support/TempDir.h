#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovik::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names in a directory, sorted.
std::vector<std::string> DirectoryNames(const std::filesystem::path& directory);

}  // namespace tovik::test
