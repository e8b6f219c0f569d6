// Arbitrary bytes as a pcap or pcapng capture: the import must never read outside a buffer or
// crash, and the log it writes must pass every record rule with as many records as it reports.
#include "interop/PcapImport.h"
#include "interop/PcapLibrary.h"
#include "tracefile/RecordReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads the log back with the log loader's rules; the number of records, or -1 on a broken rule.
long CountLogRecords(std::FILE* log)
{
    std::rewind(log);
    tovik::tracefile::TraceLogReader reader(log, tovik::tracefile::ReaderKind::LogLoader);
    reader.SetReporting(false);
    if (!reader.ReadFileHeader())
        return -1;
    long records = 0;
    for (;;) {
        switch (reader.ReadRecord()) {
        case tovik::tracefile::TraceLogReader::Next::Record: ++records; break;
        case tovik::tracefile::TraceLogReader::Next::End: return records;
        case tovik::tracefile::TraceLogReader::Next::Failed: return -1;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const tovik::interop::PcapLibrary* const pcap = tovik::interop::Pcap(nullptr);
    if (!pcap)
        std::abort();  // without libpcap there is nothing to fuzz
    if (size == 0)
        return 0;
    // fmemopen of a copy: libpcap reads the capture as a stream and closes it with pcap_close.
    void* copy = std::malloc(size);
    if (!copy)
        return 0;
    std::memcpy(copy, data, size);
    std::FILE* input = ::fmemopen(copy, size, "rb");
    if (!input) {
        std::free(copy);
        return 0;
    }
    char error[PCAP_ERRBUF_SIZE];
    pcap_t* capture = pcap->fopen_offline(input, error);
    if (!capture) {
        std::fclose(input);
        std::free(copy);
        return 0;
    }
    std::FILE* log = std::tmpfile();
    if (log) {
        tovik::interop::ImportOptions options;
        options.lapdSender = (size & 1) ? tovik::interop::Side::Network : tovik::interop::Side::Terminal;
        const tovik::interop::ImportResult result = tovik::interop::ImportCapture(capture, "fuzz", log, options);
        std::fflush(log);
        if (result.ok && CountLogRecords(log) != static_cast<long>(result.records))
            std::abort();  // the import wrote a log its own readers refuse
        std::fclose(log);
    }
    pcap->close(capture);
    std::free(copy);
    return 0;
}
