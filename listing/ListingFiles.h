#pragma once
// Files of the listings: opened and closed by the export that needs them, deleted only when they
// are plain files (a listing sent to a device or a pipe leaves it alone), and never one file for
// two roles (a listing that would replace the trace log it reads would lose the trace).

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tovik::listing {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Messages of our own, where the system has none.
inline constexpr std::string_view kWriteFailedText = "Error writing: ";
inline constexpr std::string_view kReadFailedText = "Error reading: ";
inline constexpr std::string_view kListingReplacesTraceLogText = "The listing would replace the trace log it lists: ";
inline constexpr std::string_view kExtendedReplacesListingText = "The extended listing would replace the text listing: ";

// Opens path for binary reading; null, with errno set, when it cannot be read: a directory
// (EISDIR) included, which the system would open and then find empty.
FilePtr OpenForReading(const std::string& path);

// Whether path names the file that is open as file (after links); false when path does not exist.
bool NamesOpenFile(const std::string& path, std::FILE* file);
// Whether two paths name one file: one existing file, or the same place where none is yet.
bool NameSameFile(const std::string& first, const std::string& second);
bool IsRegularFile(std::FILE* file);

// Closes the file; false when what was still buffered could not be written.
bool CloseFile(FilePtr& file);

// A file that replaces its target only once it is complete. It is written under a temporary name
// beside the target (same directory, so the rename cannot cross file systems) and renamed over
// the target by Commit; when the work fails or is given up, only the temporary file is removed
// and the target stays as it was. A target that exists and is not a plain file (a device, a pipe)
// is written in place, and so is one that may not be written (opening it then fails) and an
// existing target in a directory where no file can be created.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target);
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The file to open for writing (and to replace when opened): the temporary file, created
    // empty with the target's permissions, or the target itself when it is written in place.
    const std::string& WritePath() const { return m_writePath; }
    const std::string& Target() const { return m_target; }
    bool InPlace() const { return m_writePath == m_target; }

    // Puts the written file in the target's place. False, with errno set and the temporary file
    // removed, when the rename fails.
    bool Commit();
    // Removes what was written: the temporary file, or a plain file written in place.
    void Discard();

private:
    std::string m_target;
    std::string m_writePath;
    bool m_done = false;
};

// Shows text followed by the path.
void ShowMessageWithPath(std::string_view text, const std::string& path);

}  // namespace tovik::listing
