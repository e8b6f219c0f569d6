#pragma once
// Import of a pcap or pcapng capture of LAPD frames as a trace log. libpcap reads the capture;
// the project's record writers write the D-channel records, numbered from 1 as the service
// library numbers them, stamped with the packet's local time of day, under a header line dated
// by the first packet. Link-layer types LINUX_LAPD (its pseudo-header names the sending side) and
// LAPD (which does not: the side comes from the options) are read. A packet that cannot be a
// record is left out with a note naming it; the rest of the capture still loads.

#include "interop/LapdCapture.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct pcap;

namespace tovik::interop {

struct ImportOptions {
    // The sender of the frames of a LAPD (203) capture. libpcap 1.10 reports no pcapng packet
    // flags, so the capture's own direction flags are not seen. By default the frames are the
    // adapter's, which is on the user side.
    Side lapdSender = Side::Terminal;
};

inline constexpr std::size_t kMostImportNotes = 100;

struct ImportResult {
    bool ok = false;                 // the capture was read as LAPD and its log written
    std::string error;               // why nothing was imported
    std::vector<std::string> notes;  // packets left out and an early end, the first kMostImportNotes
    std::uint64_t notesLeftOut = 0;  // notes beyond those
    std::uint64_t packets = 0;       // packets read from the capture
    std::uint64_t records = 0;       // records written
    int linkType = -1;

    bool Complete() const { return ok && notes.empty(); }
};

// Writes the log to logPath through a temporary file beside it, renamed when complete; on an
// error nothing of the log is left.
ImportResult ImportCaptureToLog(const std::string& capturePath, const std::string& logPath,
                                const ImportOptions& options);

// The same from an open capture into an open file (not closed); the name is for the messages.
ImportResult ImportCapture(pcap* capture, const std::string& captureName, std::FILE* log,
                           const ImportOptions& options);

}  // namespace tovik::interop
