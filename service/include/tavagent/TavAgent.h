#pragma once
// libtavagent.so: all traffic with the FennTav adapter driver. Requests go to the driver through
// one control code in 332-byte request blocks; a monitor thread per open connection keeps a read
// standing, appends trace events to the capture file and hands answers to the caller through
// TavExchange and the events it names: "TovikAppEvent" (answer ready) and "TovikDriverEvent"
// (answer done with) for a program with one connection; a further connection open at the same
// time names events of its own, and the library signals and waits only through those. Results are 0, a Win32 error number, 258 when a request was not completed within
// 10 000 ms, or 6 when the device could not be opened (or the device handle is no longer open).
//
// Handles and ownership:
//   TavDevice  a device handle made by TavRegister and owned by the library until TavUnregister
//              or TavClose closes it. It is a value, not an address: a handle used after it was
//              closed gives 6. TavRegister stores kTavInvalidDevice when the device cannot be
//              opened.
//   TavEvent   the caller's platform event (manual reset), borrowed for as long as a connection
//              can use it.
//   TavFile    the caller's open capture file, borrowed likewise; only the monitor thread writes
//              to it while the connection is open.
//   TavRead's message buffer comes from malloc; the caller releases it with free.
//
// The end of the monitor thread: TavUnregister, and TavClose which performs it, return only after
// every monitor thread started on that device handle has ended. From then on the library touches
// neither the TavConnection nor its TavExchange, so the caller may free them (and the events and
// capture file they name) as soon as TavClose or TavUnregister has returned.

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace tovik::platform {
class Event;
class File;
}  // namespace tovik::platform

#define TAVAGENT_API __attribute__((visibility("default")))

// The named events of the hand-off; the caller creates both before TavOpen (manual reset, not
// signalled).
inline constexpr char kTavAppEventName[] = "TovikAppEvent";
inline constexpr char kTavDriverEventName[] = "TovikDriverEvent";

typedef struct TavDeviceValue* TavDevice;
inline constexpr TavDevice kTavInvalidDevice = nullptr;

typedef tovik::platform::Event* TavEvent;
typedef tovik::platform::File* TavFile;

// An adapter name: UTF-16LE, terminated by a 16-bit zero, in 40 bytes; registration returns 8.
typedef std::uint8_t TavAdapterName[40];
inline constexpr int kTavAdapterSlots = 8;

extern "C" {

// One open connection's hand-off record; the caller allocates it and sets the first three fields
// before TavOpen.
struct TavExchange {
    TavFile captureFile;     // trace records are appended here; null: none are written
    // "TovikAppEvent" (or the connection's own): set by the monitor thread when an answer is ready.
    TavEvent responseEvent;
    // "TovikDriverEvent" (or the connection's own): set by the caller when it is done with the
    // answer, and by the library after each trace record; with none given, the library sets the
    // named one.
    TavEvent ackEvent;
    std::uint16_t headerLength;
    std::uint16_t dataLength;
    // The answer (header, then data), owned by the library: valid from the moment the response
    // event is set until the caller sets the acknowledge event.
    const std::uint8_t* response;
    // Trace records that could not be stored in the capture file (a full disk) and were taken
    // back; counted by the monitor thread, which beeps for each.
    std::atomic<std::uint32_t> recordsLost;
    // Set by the monitor thread when its read has failed and it has ended: from then on nothing
    // the adapter sends reaches the caller.
    std::atomic<bool> monitorEnded;
};

// One adapter connection; the caller allocates it and sets exchange before TavOpen, which fills
// the rest.
struct TavConnection {
    TavDevice device;
    std::uint32_t registration;
    std::uint32_t connection;
    TavExchange* exchange;
};

// Opens the device and registers: the registration value, the adapter count and all 8 name slots
// (each copied up to its terminator). Also creates the named mutex "IncomingQueueEmpty".
TAVAGENT_API int TavRegister(TavDevice* device, std::uint32_t* registration, std::uint32_t* adapterCount,
                             TavAdapterName names[kTavAdapterSlots]);
// Releases the registration and closes the device handle, whatever the driver answered.
TAVAGENT_API int TavUnregister(TavDevice device, std::uint32_t registration);

// Opens the adapter, starts the connection's monitor thread and exchanges the GSM open. When the
// GSM open is not answered within 10 000 ms the connection is closed again and the result is 258.
TAVAGENT_API int TavOpen(TavDevice device, std::uint32_t registration, const TavAdapterName name,
                         std::uint32_t* connection, std::uint32_t* openResponse, TavConnection* record);
// Closes the connection, stores the driver's close response, then unregisters; the result is the
// unregister step's.
TAVAGENT_API int TavClose(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                          std::uint32_t* closeResponse);
TAVAGENT_API int TavGsmClose(TavDevice device, std::uint32_t registration, std::uint32_t connection, void* unused);

// One message (header, then data) to the driver. Header plus data must fit the 315 bytes of a
// write request; a longer message is refused with 87 and not sent.
TAVAGENT_API int TavWrite(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                          std::uint8_t writeClass, std::uint16_t headerLength, std::uint16_t dataLength,
                          const void* message);
// Waits for the driver's next message and hands out a new buffer of header plus data bytes. A
// message claiming more than the 316 bytes a read carries is refused with 13; nothing is handed out.
TAVAGENT_API int TavRead(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                         std::uint16_t* headerLength, std::uint16_t* dataLength, std::uint8_t** message);

// Management requests. Each returns the result of its write; the answer arrives through the
// monitor thread.
TAVAGENT_API int TavLineEnable(TavDevice device, std::uint32_t registration, std::uint32_t connection);
TAVAGENT_API int TavLineDisable(TavDevice device, std::uint32_t registration, std::uint32_t connection);
TAVAGENT_API int TavLineGetStatus(TavDevice device, std::uint32_t registration, std::uint32_t connection);
TAVAGENT_API int TavLineGetStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection);
TAVAGENT_API int TavLineZeroStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection);
TAVAGENT_API int TavLinkGetStatus(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                                  std::uint8_t link);
TAVAGENT_API int TavLinkGetStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                                      std::uint8_t link);
TAVAGENT_API int TavLinkZeroStatistics(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                                       std::uint8_t link);
TAVAGENT_API int TavLineSetConfig(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                                  std::uint16_t value);
// Texts of at most 127 characters; longer ones are refused with 87.
TAVAGENT_API int TavLinkSetConfig(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                                  const char* first, const char* second, std::uint8_t link);
TAVAGENT_API int TavLineTraceControlEnable(TavDevice device, std::uint32_t registration, std::uint32_t connection,
                                           std::uint32_t mask);
TAVAGENT_API int TavLineTraceControlDisable(TavDevice device, std::uint32_t registration, std::uint32_t connection);

// Copies the text of a link state (low 8 bits of state) with its terminator into *text, which
// must hold 40 bytes; returns the bytes copied.
TAVAGENT_API int GetL2LinkStateString(std::uint32_t state, char** text);
TAVAGENT_API int GetL3LinkStateString(std::uint32_t state, char** text);

TAVAGENT_API void SetCloseFlag(void);

// Reads the signature block of a file: from offset 1024 the line that starts at the first "S",
// and the two lines after it, printed with two leading blanks and stored back to back with their
// terminators in output (1536 bytes). Returns the result of flushing standard output (0 or -1).
TAVAGENT_API int SignatureSearch(std::FILE* stream, char* output);

}  // extern "C"
