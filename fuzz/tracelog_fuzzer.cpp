// Arbitrary bytes as a trace log file: the record reader and LoadLogFile must never read outside a
// buffer or crash, whatever the lengths claim.
#include "fuzz/ScratchDirectory.h"
#include "platform/MessageHooks.h"
#include "trace/CTraceBuffer.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void TouchRecord(const tovik::trace::CTraceBuffer& buffer, int index)
{
    std::size_t size = buffer.GetMessage(index).size() + buffer.GetAddress(index).size() +
                       buffer.GetCallRef(index).size() + buffer.GetSendSeq(index).size();
    for (int e = 0; e < buffer.GetElementCount(index); ++e) {
        const tovik::trace::CDecodedElement* element = buffer.GetElementAt(index, e);
        size += element->GetName().size() + element->GetMnemonic().size() + element->GetLength().size();
    }
    std::string dump;
    buffer.FormatHexDump(index, dump);
    if (size + dump.size() == 1)  // keeps the reads alive
        std::fputc(0, stderr);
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
    // In memory, the same name for every input; removed with its directory when the process ends.
    static const std::string path = tovik::fuzz::ScratchDirectory("tracelog-fuzz") + "/trace.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    ::close(fd);
    if (written) {
        tovik::trace::CTraceBuffer buffer;
        buffer.LoadLogFile(path);
        for (int i = 0; i < buffer.GetRecordCount(); ++i)
            TouchRecord(buffer, i);
    }
    ::unlink(path.c_str());
    return 0;
}
