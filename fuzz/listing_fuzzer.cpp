// Arbitrary bytes as a trace log file for the text and the extended export: no crash, no read
// outside a buffer, and no output left behind by a failure (checked here: a leftover aborts).
// The first byte also chooses whether the export converts the file (deletes it on success).
#include "fuzz/ScratchDirectory.h"
#include "platform/MessageHooks.h"
#include "listing/ExtendedListing.h"
#include "listing/ListingFiles.h"
#include "listing/TextListing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Paths {
    std::string log;
    std::string listing;
    std::string extended;
};

// One directory in memory for the process; every input uses the same three names in it.
const Paths& FuzzPaths()
{
    static const Paths paths = [] {
        const std::string& base = tovik::fuzz::ScratchDirectory("listing-fuzz");
        Paths made{base + "/trace.log", base + "/trace.txt", ""};
        made.extended = tovik::listing::ExtendedListingPath(made.listing);
        return made;
    }();
    return paths;
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool HoldsExactly(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string bytes(size + 1, '\0');
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return read == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

void WriteLog(const Paths& paths, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(paths.log.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size != 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        tovik::platform::MessageHooks hooks;
        hooks.showMessage = [](std::string_view) {};
        tovik::platform::InstallMessageHooks(std::move(hooks));
        return true;
    }();
    (void)quiet;
    using tovik::listing::ExtendedOutcome;
    const Paths& paths = FuzzPaths();

    // The whole text export, as the capture file's save or as tovik export runs it.
    WriteLog(paths, data, size);
    const bool convert = size != 0 && (data[0] & 1) != 0;
    ExtendedOutcome extended = ExtendedOutcome::NotRun;
    const bool listed = tovik::listing::ExportTextListing(
        paths.log, paths.listing, tovik::listing::ListingOptions{.deleteInputOnSuccess = convert}, &extended);
    if (listed) {
        Check(Exists(paths.listing));
        Check(extended != ExtendedOutcome::NotRun);
        Check(convert ? !Exists(paths.log) : HoldsExactly(paths.log, data, size));
    } else {
        Check(!Exists(paths.listing));
        Check(extended == ExtendedOutcome::NotRun);
        Check(HoldsExactly(paths.log, data, size));
    }
    Check((extended == ExtendedOutcome::Complete || extended == ExtendedOutcome::Truncated) == Exists(paths.extended));
    std::remove(paths.listing.c_str());
    std::remove(paths.extended.c_str());

    // The extended export on its own, over a file the text listing has not checked first.
    WriteLog(paths, data, size);
    if (std::FILE* log = std::fopen(paths.log.c_str(), "rb")) {
        const ExtendedOutcome alone = tovik::listing::ExportExtendedListing(log, paths.listing);
        std::fclose(log);
        Check(alone != ExtendedOutcome::NotRun);
        Check((alone != ExtendedOutcome::Failed) == Exists(paths.extended));
        Check(HoldsExactly(paths.log, data, size));
    }
    std::remove(paths.extended.c_str());
    std::remove(paths.log.c_str());
    return 0;
}
