#pragma once
// An output file that appears whole or not at all: it is written under a temporary name beside
// the target (same directory, so the rename cannot cross file systems) and renamed onto the target
// when complete. Dropped without Commit, the temporary file is removed and the target is untouched.

#include <cstdio>
#include <string>

namespace tovik::interop {

class ReplacingFile {
public:
    explicit ReplacingFile(std::string target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; false (errno kept) when it cannot be created.
    bool Open();
    std::FILE* File() const { return m_file; }
    // Hands the open file to a writer that closes it itself (libpcap's dumper).
    std::FILE* Release();

    // Closes the file (unless released) and renames it onto the target; false (errno kept) when
    // buffered bytes could not be written or the rename failed, and then nothing is left.
    bool Commit();

    const std::string& Target() const { return m_target; }
    const std::string& TemporaryPath() const { return m_temporary; }

private:
    void Discard();

    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    bool m_released = false;
};

}  // namespace tovik::interop
