/*
 * Formats the program name and version once, on the first call; later calls return a view of the
 * same static string.
 */
#include "listing/ListingBanner.h"

#include "ProgramVersion.h"

#include "platform/TextFormat.h"

#include <string>

namespace tovik::listing {
namespace {

constexpr char kBannerFormat[] = "%s %s";  // program name, version

}  // namespace

std::string_view ListingBanner()
{
    static const std::string banner = platform::FormatText(kBannerFormat, kProgramName, kProgramVersion);
    return banner;
}

}  // namespace tovik::listing
