#include "listing/ListingFiles.h"

#include "platform/MessageHooks.h"

#include <sys/stat.h>

namespace tovik::listing {
namespace {

bool SameIdentity(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

bool NamesOpenFile(const std::string& path, std::FILE* file)
{
    struct stat named {};
    struct stat open {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(::fileno(file), &open) == 0 && SameIdentity(named, open);
}

bool NameSameFile(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && SameIdentity(a, b);
}

bool IsRegularFile(std::FILE* file)
{
    struct stat info {};
    return ::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

bool CloseFile(FilePtr& file)
{
    return std::fclose(file.release()) == 0;
}

void ShowMessageWithPath(std::string_view text, const std::string& path)
{
    std::string message(text);
    message += path;
    platform::ShowMessage(message);
}

}  // namespace tovik::listing
