#pragma once
// The texts the library shows or prints itself.

#include <string_view>

namespace tovik::tav {

// Shown when the driver does not complete a request in time.
inline constexpr std::string_view kRequestTimedOutText =
    "The application has timed out.\n Turn the computer off and try once again.";
inline constexpr std::string_view kGsmOpenTimedOutText = "GSM Open response timed out";
inline constexpr std::string_view kGsmCloseTimedOutText = "GSM Close response timed out";
inline constexpr char kTeardownFailedFormat[] = "Error Code %d.\n Cannot change configuration";
inline constexpr std::string_view kCannotDeterminePlatformText = "FATAL - Cannot determine Platform Version";
inline constexpr std::string_view kUnsupportedPlatformText = "FATAL - Unsupported Platform Version";

inline constexpr char kSignatureLineFormat[] = "  %s";
inline constexpr char kSignatureNotFoundText[] = "We did not find the correct string!\n";

inline constexpr std::string_view kIncomingQueueMutexName = "IncomingQueueEmpty";

}  // namespace tovik::tav
