#pragma once
// Messages of the capture export and import (our own: the system has none for these files). Those
// with conversions are formats for the bounded formatter; data never becomes a format.

#include <string_view>

namespace tovik::interop {

// Both.
inline constexpr char kPcapLibraryMissingFormat[] = "pcap and pcapng captures need libpcap: %s";  // dlerror()
inline constexpr char kPcapFunctionMissingFormat[] = "%s has no function %s";

// Export.
inline constexpr char kCannotOpenLogFormat[] = "cannot open %s: %s";
inline constexpr char kCannotCreateFormat[] = "cannot create %s: %s";
inline constexpr char kCannotWriteFormat[] = "cannot write %s: %s";
inline constexpr char kCaptureReplacesLogFormat[] = "%s is the trace log itself; it would be replaced by its capture";
inline constexpr char kLogRuleFormat[] = "%s: %.*s";  // the path, the reader's rule message

// Import.
inline constexpr char kCannotReadCaptureFormat[] = "cannot read %s as a capture: %s";
inline constexpr char kNotLapdFormat[] =
    "%s: link-layer type %d (%s) is not LAPD; only LINUX_LAPD (177) and LAPD (203) captures can be imported";
inline constexpr char kLogReplacesCaptureFormat[] = "%s is the capture itself; it would be replaced by its trace log";
inline constexpr char kFrameTooLongFormat[] = "packet %llu: its frame of %u octets is longer than 280 octets; left out";
inline constexpr char kShorterThanHeaderFormat[] =
    "packet %llu: %u octets, shorter than the 16-octet LINUX_LAPD header; left out";
inline constexpr char kCutShortFormat[] = "packet %llu: only %u of its %u octets were captured; left out";
inline constexpr char kTimeOutOfRangeFormat[] = "packet %llu: its time cannot be shown as a local time; left out";
inline constexpr char kReadFailedFormat[] = "packet %llu: %s; the packets before it were imported";
inline constexpr std::string_view kUnknownLinkTypeName = "unknown";

}  // namespace tovik::interop
