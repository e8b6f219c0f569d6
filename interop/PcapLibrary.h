#pragma once
// libpcap, loaded by the first capture written or read rather than when the program starts: it
// brings about ten libraries with it (D-Bus, systemd, gcrypt, the compressors) that nothing else
// needs. Its header gives the types; the functions come from the loaded file.

#include <pcap/pcap.h>

#include <memory>
#include <string>

namespace tovik::interop {

inline constexpr char kPcapLibraryFile[] = "libpcap.so.0.8";

// The functions the export and the import use, named as in libpcap without "pcap_".
struct PcapLibrary {
    decltype(&::pcap_open_dead) open_dead = nullptr;
    decltype(&::pcap_fopen_offline) fopen_offline = nullptr;
    decltype(&::pcap_close) close = nullptr;
    decltype(&::pcap_geterr) geterr = nullptr;
    decltype(&::pcap_datalink) datalink = nullptr;
    decltype(&::pcap_datalink_val_to_name) datalink_val_to_name = nullptr;
    decltype(&::pcap_next_ex) next_ex = nullptr;
    decltype(&::pcap_dump_fopen) dump_fopen = nullptr;
    decltype(&::pcap_dump) dump = nullptr;
    decltype(&::pcap_dump_flush) dump_flush = nullptr;
    decltype(&::pcap_dump_file) dump_file = nullptr;
    decltype(&::pcap_dump_close) dump_close = nullptr;
};

// A capture closed by the library that opened it.
struct PcapCloser {
    const PcapLibrary* pcap;
    void operator()(pcap_t* capture) const { pcap->close(capture); }
};
using PcapPtr = std::unique_ptr<pcap_t, PcapCloser>;

// kPcapLibraryFile, loaded and its functions found on the first call; later calls give the same
// answer. Null when it cannot be loaded, with the message that says so in *error.
const PcapLibrary* Pcap(std::string* error);

// The library of that file name loaded on its own, for Pcap() and the tests: false with the
// message in *error when the file cannot be loaded or lacks a function. The library stays
// loaded.
bool LoadPcapLibrary(const char* file, PcapLibrary& library, std::string* error);

}  // namespace tovik::interop
