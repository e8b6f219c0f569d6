#pragma once
// The live capture reader: a thread that follows the capture file while the service library's
// monitor thread appends records to it, checks each record with the trace log rules and hands it
// to the window thread, one at a time.
//
// The writer locks the bytes already in the file (0 up to its size before the append) while it
// appends, and a read that touches them fails; the reader takes no lock, and waits for the unlock
// before it reads again. A record it finds incomplete is read again from its start; a complete but
// inconsistent one is skipped whole; a header with an impossible type or length is skipped 16
// octets at a time. After a short read of a header, the file's or a record's (the writer has not
// written more), it pauses 250 ms; the writer's next write to the file ends the pause at once (the
// file is watched from before its first read, so no write is missed), and so does a stop. A
// record found incomplete is waited for the same way. The file is read ahead in large blocks, and
// the records are handed over from them one at a time.
// A pass that starts at the file's beginning reads the file header first, so until a record has
// been taken the first record waits for the writer's lock to go.
//
// Hand-off. The reader posts each record to a TraceRecordTarget, which runs the receiver on the
// window thread (a queued call in Qt, a HandOffQueue in the CLI, the benchmarks and the tests),
// and waits until the receiver acknowledges or the reader is stopped. The receiver, on the window
// thread:
//
//     if (const TraceReaderParams* params = handOff.Take()) {
//         int index = buffer.AppendRecord(*params);
//         ...update the views with kHintRecordAppended and index...
//         buffer.AcknowledgeRecord();
//     }
//
// A receiver that cannot take the record (no capture buffer) just does not call Take; the reader
// then waits until it is stopped, and hands that record over again after the next start.
// StartReader, StopReader and the receivers belong to the window thread.
//
// Decided for this reader:
//  - each record is appended before the next one is read;
//  - the restart position moves past every record that was taken, so a stop and a start never
//    hand a record over twice;
//  - StopReader never deadlocks against a reader waiting in its hand-off: posting does not block
//    the window thread, and a hand-off goes exactly one way, under one mutex: either the receiver
//    takes it first, and the record counts as handed over, or the stop drops it first, Take then
//    gives null, and the record is handed over again after a restart. A record that the stopping
//    thread itself has taken (a receiver that stops the reader) counts as handed over at once;
//    one taken on another thread is waited for until that receiver acknowledges;
//  - records of types 4 to 7 are handed over like the others (type 7 only when 24 long);
//  - a capture path longer than 255 characters is refused with a message, never cut;
//  - a capture file that cannot be opened is tried again at every 250 ms pause, so a trace may be
//    started before its file exists;
//  - the reader closes the capture file before it signals done, so once StopReader returns the
//    file can be moved or deleted.

#include "platform/Event.h"
#include "platform/FileWatch.h"
#include "platform/Thread.h"
#include "tracefile/TraceFormat.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tovik::platform {
class File;
}

namespace tovik::trace {

class TraceRecordTarget;

inline constexpr std::size_t kCaptureFilePathSize = 256;  // characters, the terminating zero included
inline constexpr std::uint32_t kReaderPauseMilliseconds = 250;

inline constexpr std::string_view kUnableToAllocateText = "Unable to allocate memory";
inline constexpr std::string_view kCapturePathTooLongText =
    "The capture file's path is longer than 255 characters, so the trace cannot be read from it:\n";

// The block the buffer shares with its reader thread; filled at every start.
struct TraceReaderParams {
    platform::Event doneEvent;
    platform::Event stopEvent;
    platform::Event acknowledgeEvent;
    TraceRecordTarget* target = nullptr;
    char captureFilePath[kCaptureFilePathSize] = {};
    std::uint8_t* recordBuffer = nullptr;  // tracefile::kMaxRecordLength bytes; the record, header first
    const std::uint8_t* data = nullptr;    // the data part of the record being handed over
    // Where the next run starts reading: the start of the last pass, or just past the last
    // record that was taken. 64 bits, so that a capture may pass 4 GB.
    std::uint64_t restartPosition = 0;

    // The record being handed over.
    tracefile::RecordView CurrentRecord() const
    {
        return tracefile::RecordView(recordBuffer, ReadLe32(recordBuffer + tracefile::kOffTotalLength));
    }
};

struct TraceHandOffSlot;

// One record on its way to the window thread. Copies refer to the same hand-off, and it may
// outlive its reader: Take then gives null.
class TraceRecordHandOff {
public:
    // On the window thread. The record while the hand-off still stands, which from then on counts
    // as handed over; the receiver appends it and acknowledges (CTraceBuffer::AcknowledgeRecord).
    // Null when the reader was stopped first, or when the hand-off was taken already.
    const TraceReaderParams* Take() const;

private:
    friend class CaptureReader;
    TraceRecordHandOff(std::shared_ptr<TraceHandOffSlot> slot, std::uint64_t ticket)
        : m_slot(std::move(slot)), m_ticket(ticket)
    {
    }

    std::shared_ptr<TraceHandOffSlot> m_slot;
    std::uint64_t m_ticket;
};

// The window that receives the records (the trace list view that its document registered).
class TraceRecordTarget {
public:
    virtual ~TraceRecordTarget() = default;
    // Called on the reader thread: arranges for the receiver to run with handOff on the window
    // thread, and returns without waiting for it.
    virtual void PostTraceRecord(TraceRecordHandOff handOff) = 0;
};

class CaptureReader {
public:
    // Shows kUnableToAllocateText when the record buffer cannot be had; the reader then never
    // starts, and the rest of its owner works.
    CaptureReader();
    // Stops the reader first.
    ~CaptureReader();
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // Both take effect at the next start.
    void SetTargetWindow(TraceRecordTarget* target) { m_target = target; }
    void SetCaptureFile(std::string path) { m_captureFilePath = std::move(path); }
    // Empty when no capture file is attached.
    const std::string& GetCaptureFilePath() const { return m_captureFilePath; }

    // 1 when the reader runs (or ran already); 0 when it cannot start: no record buffer, or a path
    // too long (after kCapturePathTooLongText).
    int StartReader();
    // Returns 1 once the reader thread has ended; at once when none runs. The target must stay
    // valid until then.
    int StopReader();
    bool IsReaderRunning() const { return m_running; }

    // The receiver's acknowledge of the record it took; also just wakes a waiting reader.
    void AcknowledgeRecord();

    // Passes over the file made so far, over every run: a caller that sees the count grow by two
    // knows the reader has looked at the file again since.
    std::uint64_t GetPassCount() const { return m_passes.load(); }
    // Those of them that ended in the pause for the writer because the file could not be opened,
    // or ends before the end of the file header or of the next record's 16-octet header: a caller
    // that sees this grow by two knows the reader has read every whole record there is.
    // A file that ends inside a record past its header is waited on in the same pause without
    // counting it here (only as a pass): the count stands still until the writer completes the
    // record.
    std::uint64_t GetIdlePassCount() const { return m_idlePasses.load(); }
    // Passes that met the writer's lock and were tried again without the pause.
    std::uint64_t GetLockedPassCount() const { return m_lockedPasses.load(); }

private:
    std::uint32_t TraceReaderThread();
    void ReadOnePass(platform::File& file);
    bool OpenCaptureFile(platform::File& file);
    // Hands the record over and waits; true when the receiver took it.
    bool HandOver();
    // The 250 ms pause for want of a record header, which the writer's next write (or a stop)
    // ends early; WaitForWriter is the same wait without counting an idle pass.
    void PauseForWriter();
    void WaitForWriter();
    // A read that touched the writer's locked bytes: back to position once the lock went (or a
    // moment passed).
    void RetryAfterLock(platform::File& file, std::uint64_t position);

    enum class ReadOutcome { Complete, Short, Locked };
    // Makes size bytes from position available in the read-ahead buffer: from what it holds, or
    // by one large read from position.
    ReadOutcome ReadAhead(platform::File& file, std::uint64_t position, std::size_t size);
    const std::uint8_t* ReadAheadAt(std::uint64_t position) const;

    static constexpr std::size_t kReadAheadSize = 64 * 1024;

    platform::Event m_doneEvent;
    platform::Event m_stopEvent;
    platform::Event m_acknowledgeEvent;
    std::unique_ptr<std::uint8_t[]> m_recordBuffer;
    std::unique_ptr<std::uint8_t[]> m_readAhead;  // kReadAheadSize bytes of the file from m_readAheadStart
    std::uint64_t m_readAheadStart = 0;
    std::size_t m_readAheadSize = 0;
    std::uint64_t m_position = 0;                 // where the next pass starts
    std::unique_ptr<platform::FileWatch> m_watch; // for the run in progress
    TraceReaderParams m_params;
    std::shared_ptr<TraceHandOffSlot> m_handOff;
    TraceRecordTarget* m_target = nullptr;
    std::string m_captureFilePath;
    std::atomic<std::uint64_t> m_passes{0};
    std::atomic<std::uint64_t> m_idlePasses{0};
    std::atomic<std::uint64_t> m_lockedPasses{0};
    bool m_running = false;
    platform::Thread m_thread;
};

}  // namespace tovik::trace
