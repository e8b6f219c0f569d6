#pragma once
// Export of a trace log to a pcap capture that Wireshark and tshark read: every D-channel record
// becomes one LINUX_LAPD packet whose pseudo-header names the sending side, stamped with the
// record's time of day on the date of the log's header line. Other records are no packets; they
// are counted by kind. libpcap writes the file.

#include <cstdint>
#include <cstdio>
#include <string>

namespace tovik::interop {

struct ExportSummary {
    std::uint64_t packets = 0;
    std::uint64_t ascii = 0;
    std::uint64_t hex = 0;
    std::uint64_t layer1 = 0;
    std::uint64_t other = 0;   // B-channel, PPP and X.25 records

    std::uint64_t LeftOut() const { return ascii + hex + layer1 + other; }
};

struct ExportResult {
    bool ok = false;
    std::string error;         // why it failed, for the user
    ExportSummary summary;
};

// Writes the capture to pcapPath (through a temporary file beside it, renamed when complete); on
// a failure nothing of the capture is left. A log that breaks a record rule fails with that rule's
// message, as opening the log in the program would.
ExportResult ExportTraceLogToPcap(const std::string& logPath, const std::string& pcapPath);

// The same from an open log into an open file, which it closes; both as they were opened, not yet
// read or written (their buffers are set here). The names are for the messages. For callers that
// hold the files themselves.
ExportResult ExportTraceLog(std::FILE* log, const std::string& logName, std::FILE* capture,
                            const std::string& captureName);

}  // namespace tovik::interop
