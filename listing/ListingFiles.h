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

// Whether path names the file that is open as file (after links); false when path does not exist.
bool NamesOpenFile(const std::string& path, std::FILE* file);
// Whether two paths name one existing file.
bool NameSameFile(const std::string& first, const std::string& second);
bool IsRegularFile(std::FILE* file);

// Closes the file; false when what was still buffered could not be written.
bool CloseFile(FilePtr& file);

// Shows text followed by the path.
void ShowMessageWithPath(std::string_view text, const std::string& path);

}  // namespace tovik::listing
