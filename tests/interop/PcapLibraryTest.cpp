// libpcap loaded when a capture is first written or read: the functions found in the real file,
// and the message of a file that is missing or is no libpcap.

#include "interop/PcapLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::test {
namespace {

TEST(PcapLibrary, TheInstalledLibraryGivesEveryFunction)
{
    std::string error;
    const interop::PcapLibrary* pcap = interop::Pcap(&error);
    ASSERT_NE(pcap, nullptr) << error;
    for (const void* function : {reinterpret_cast<const void*>(pcap->open_dead),
                                 reinterpret_cast<const void*>(pcap->fopen_offline),
                                 reinterpret_cast<const void*>(pcap->close), reinterpret_cast<const void*>(pcap->geterr),
                                 reinterpret_cast<const void*>(pcap->datalink),
                                 reinterpret_cast<const void*>(pcap->datalink_val_to_name),
                                 reinterpret_cast<const void*>(pcap->next_ex),
                                 reinterpret_cast<const void*>(pcap->dump_fopen), reinterpret_cast<const void*>(pcap->dump),
                                 reinterpret_cast<const void*>(pcap->dump_flush),
                                 reinterpret_cast<const void*>(pcap->dump_file),
                                 reinterpret_cast<const void*>(pcap->dump_close)})
        EXPECT_NE(function, nullptr);
    EXPECT_STREQ(pcap->datalink_val_to_name(177), "LINUX_LAPD");
    EXPECT_EQ(interop::Pcap(nullptr), pcap) << "loaded once";
}

TEST(PcapLibrary, AFileThatIsNoLibpcapIsRefusedWithWhy)
{
    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"libpcap-not-there.so.0",
         "pcap and pcapng captures need libpcap: libpcap-not-there.so.0: cannot open shared object file: No such file or "
         "directory"},
        {"libc.so.6", "libc.so.6 has no function pcap_open_dead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        interop::PcapLibrary library;
        std::string error;
        EXPECT_FALSE(interop::LoadPcapLibrary(c.file, library, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(library.open_dead, nullptr) << "left as it was";
    }
}

}  // namespace
}  // namespace tovik::test
