/*
 * Loads a shared library at run time and fills a table of function pointers from it, all or
 * nothing. Pcap makes that attempt once through LoadPcapLibrary and keeps the table or the error
 * text for later callers.
 */
#include "interop/PcapLibrary.h"

#include "interop/InteropTexts.h"
#include "platform/TextFormat.h"

#include <dlfcn.h>

namespace tovik::interop {
namespace {

// The cast takes its type from the table's field, since dlsym looks up the name alone and checks
// no signature.
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function, std::string& missing)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    // The first name not found is kept: with pcap_close and pcap_dump both absent, the message
    // names pcap_close.
    if (!function && missing.empty())
        missing = name;
    return function != nullptr;
}

}  // namespace

bool LoadPcapLibrary(const char* file, PcapLibrary& library, std::string* error)
{
    // RTLD_NOW makes unresolved functions fail here rather than at a later call.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        if (error)
            *error = platform::FormatText(kPcapLibraryMissingFormat, why ? why : file);
        return false;
    }
    PcapLibrary found;
    std::string missing;
    Resolve(handle, "pcap_open_dead", found.open_dead, missing);
    Resolve(handle, "pcap_fopen_offline", found.fopen_offline, missing);
    Resolve(handle, "pcap_close", found.close, missing);
    Resolve(handle, "pcap_geterr", found.geterr, missing);
    Resolve(handle, "pcap_datalink", found.datalink, missing);
    Resolve(handle, "pcap_datalink_val_to_name", found.datalink_val_to_name, missing);
    Resolve(handle, "pcap_next_ex", found.next_ex, missing);
    Resolve(handle, "pcap_dump_fopen", found.dump_fopen, missing);
    Resolve(handle, "pcap_dump", found.dump, missing);
    Resolve(handle, "pcap_dump_flush", found.dump_flush, missing);
    Resolve(handle, "pcap_dump_file", found.dump_file, missing);
    Resolve(handle, "pcap_dump_close", found.dump_close, missing);
    if (!missing.empty()) {
        if (error)
            *error = platform::FormatText(kPcapFunctionMissingFormat, file, missing.c_str());
        ::dlclose(handle);
        return false;
    }
    // Copied only when complete, so a failure leaves the caller's table untouched; the handle
    // stays open because these pointers lead into the library.
    library = found;
    return true;
}

const PcapLibrary* Pcap(std::string* error)
{
    struct Loaded {
        PcapLibrary library;
        std::string error;
        bool ok = false;
    };
    // Initialised once even with concurrent first callers; a failure is remembered too and not
    // retried.
    static const Loaded loaded = [] {
        Loaded attempt;
        attempt.ok = LoadPcapLibrary(kPcapLibraryFile, attempt.library, &attempt.error);
        return attempt;
    }();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace tovik::interop
