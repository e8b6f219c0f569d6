#include "trace/CaptureReader.h"

#include "platform/File.h"
#include "platform/MessageHooks.h"
#include "platform/Timeouts.h"
#include "tracefile/RecordReader.h"

#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace tovik::trace {

// The one hand-off in flight. Its state moves Pending -> Taken -> Done (the receiver) or
// Pending -> Dropped (the stop), under the mutex, so exactly one of the two wins.
struct TraceHandOffSlot {
    enum class State { Idle, Pending, Taken, Done, Dropped };

    std::mutex mutex;
    std::uint64_t ticket = 0;  // counts over every run, so a late Take of an old hand-off fails
    State state = State::Idle;
    std::thread::id taker;
    const TraceReaderParams* params = nullptr;
};

namespace {

using platform::File;
using platform::SeekOrigin;
using State = TraceHandOffSlot::State;

enum class ReadOutcome { Complete, Short, Locked };

ReadOutcome ReadExactly(File& file, std::uint8_t* into, std::size_t size)
{
    std::size_t got = 0;
    const platform::ErrorCode error = file.Read(into, size, &got);
    if (error == platform::kErrorLockViolation)
        return ReadOutcome::Locked;
    return error == platform::kErrorSuccess && got == size ? ReadOutcome::Complete : ReadOutcome::Short;
}

// The writer holds its lock for the few microseconds of one append. A read that met it is tried
// again at once (the reader runs at idle priority, so yielding lets the writer finish); only a lock
// that lasts falls back to short waits.
constexpr unsigned kLockRetriesBeforeWaiting = 64;
constexpr std::uint32_t kLockedWaitMilliseconds = 1;
constexpr std::uint32_t kAcknowledgeLookMicros = 50;

void SeekTo(File& file, std::uint64_t position)
{
    file.Seek(static_cast<std::int64_t>(position), SeekOrigin::Begin);
}

}  // namespace

const TraceReaderParams* TraceRecordHandOff::Take() const
{
    if (!m_slot)
        return nullptr;
    std::lock_guard lock(m_slot->mutex);
    if (m_slot->ticket != m_ticket || m_slot->state != State::Pending)
        return nullptr;
    m_slot->state = State::Taken;
    m_slot->taker = std::this_thread::get_id();
    return m_slot->params;
}

CaptureReader::CaptureReader()
    : m_doneEvent(platform::Event::Create()),
      m_stopEvent(platform::Event::Create()),
      m_acknowledgeEvent(platform::Event::Create()),
      m_recordBuffer(new (std::nothrow) std::uint8_t[tracefile::kMaxRecordLength]),
      m_handOff(std::make_shared<TraceHandOffSlot>())
{
    if (!m_recordBuffer)
        platform::ShowMessage(kUnableToAllocateText);
}

CaptureReader::~CaptureReader()
{
    StopReader();
}

int CaptureReader::StartReader()
{
    if (m_running)
        return 1;
    if (!m_recordBuffer)
        return 0;
    if (m_captureFilePath.size() >= kCaptureFilePathSize) {
        platform::ShowMessage(std::string(kCapturePathTooLongText) + m_captureFilePath);
        return 0;
    }
    m_params.doneEvent = m_doneEvent;
    m_params.stopEvent = m_stopEvent;
    m_params.acknowledgeEvent = m_acknowledgeEvent;
    m_params.target = m_target;
    std::memset(m_params.captureFilePath, 0, sizeof m_params.captureFilePath);
    std::memcpy(m_params.captureFilePath, m_captureFilePath.data(), m_captureFilePath.size());
    m_params.recordBuffer = m_recordBuffer.get();
    m_params.data = nullptr;
    m_thread = platform::Thread([this] { return TraceReaderThread(); }, platform::ThreadPriority::Idle);
    m_running = true;
    return 1;
}

int CaptureReader::StopReader()
{
    if (!m_running)
        return 1;
    {
        std::lock_guard lock(m_handOff->mutex);
        // Taken on this thread and not acknowledged: the receiver is below us on the stack, or
        // never acknowledges. Waiting for it would be waiting for ourselves.
        if (m_handOff->state == State::Taken && m_handOff->taker == std::this_thread::get_id())
            m_handOff->state = State::Done;
    }
    // Stop before the acknowledge: a reader woken by it then always sees the stop.
    m_stopEvent.Set();
    m_acknowledgeEvent.Set();
    m_doneEvent.Wait(platform::kInfinite);
    m_thread.Join();
    m_running = false;
    m_doneEvent.Reset();
    m_stopEvent.Reset();
    m_acknowledgeEvent.Reset();
    return 1;
}

void CaptureReader::AcknowledgeRecord()
{
    {
        std::lock_guard lock(m_handOff->mutex);
        if (m_handOff->state == State::Taken)
            m_handOff->state = State::Done;
    }
    m_acknowledgeEvent.Set();
}

std::uint32_t CaptureReader::TraceReaderThread()
{
    File file;
    OpenCaptureFile(file);
    while (!m_params.stopEvent.IsSignalled())
        ReadOnePass(file);
    file.Close();
    m_params.doneEvent.Set();
    return 0;
}

bool CaptureReader::OpenCaptureFile(File& file)
{
    file = File::Open(m_params.captureFilePath, platform::kAccessRead, platform::kShareWrite,
                      platform::Disposition::OpenExisting);
    if (!file.IsOpen())
        return false;
    SeekTo(file, m_params.restartPosition);
    return true;
}

void CaptureReader::PauseForWriter()
{
    m_idlePasses.fetch_add(1);
    m_params.stopEvent.Wait(platform::ScaledTimeout(kReaderPauseMilliseconds));
}

void CaptureReader::RetryAfterLock(File& file, std::uint64_t position)
{
    SeekTo(file, position);
    m_lockedPasses.fetch_add(1);
    if (++m_lockedReads < kLockRetriesBeforeWaiting)
        std::this_thread::yield();
    else
        m_params.stopEvent.Wait(kLockedWaitMilliseconds);
}

void CaptureReader::ReadOnePass(File& file)
{
    TraceReaderParams& params = m_params;
    m_passes.fetch_add(1);
    if (!file.IsOpen() && !OpenCaptureFile(file)) {
        PauseForWriter();
        return;
    }
    std::uint64_t passStart = 0;
    if (file.Seek(0, SeekOrigin::Current, &passStart) != platform::kErrorSuccess) {
        PauseForWriter();
        return;
    }
    params.restartPosition = passStart;

    std::uint64_t recordStart = passStart;
    std::uint8_t* record = params.recordBuffer;
    if (passStart == 0) {
        // Its content is not checked. A short or locked file header is waited for like a short
        // record header, so a file still being created is not polled without pause.
        std::uint8_t fileHeader[tracefile::kFileHeaderSize];
        const ReadOutcome header = ReadExactly(file, fileHeader, sizeof fileHeader);
        if (header == ReadOutcome::Locked)
            return RetryAfterLock(file, 0);
        if (header == ReadOutcome::Short) {
            SeekTo(file, 0);
            PauseForWriter();
            return;
        }
        recordStart = tracefile::kFileHeaderSize;
    }

    const ReadOutcome head = ReadExactly(file, record, tracefile::kCommonHeaderSize);
    if (head == ReadOutcome::Locked)
        return RetryAfterLock(file, passStart);
    if (head == ReadOutcome::Short) {  // the writer has not written the next record yet
        SeekTo(file, passStart);
        PauseForWriter();
        return;
    }
    if (tracefile::CheckRecordHeader(record) != tracefile::RecordRule::Passed)
        return;  // the next pass starts 16 octets on
    const std::uint32_t length = ReadLe32(record + tracefile::kOffTotalLength);
    const ReadOutcome rest = ReadExactly(file, record + tracefile::kCommonHeaderSize, length - tracefile::kCommonHeaderSize);
    if (rest == ReadOutcome::Locked)
        return RetryAfterLock(file, passStart);
    if (rest == ReadOutcome::Short) {
        SeekTo(file, passStart);  // read again from its start, at once
        return;
    }
    m_lockedReads = 0;
    if (tracefile::CheckRecordContents(record, length) != tracefile::RecordRule::Passed)
        return;  // skipped whole
    params.data = record + tracefile::RecordView(record, length).DataOffset();
    if (HandOver())
        params.restartPosition = recordStart + length;
}

bool CaptureReader::HandOver()
{
    TraceReaderParams& params = m_params;
    TraceHandOffSlot& slot = *m_handOff;
    // Reset before the stop is checked: a stop's acknowledge that this reset erases comes after
    // the stop, which the check below then sees.
    params.acknowledgeEvent.Reset();
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(slot.mutex);
        if (params.stopEvent.IsSignalled())
            return false;
        ticket = ++slot.ticket;
        slot.state = State::Pending;
        slot.params = &params;
    }
    if (params.target)
        params.target->PostTraceRecord(TraceRecordHandOff(m_handOff, ticket));
    for (;;) {
        // The window thread usually takes a record at once; look a short while before sleeping.
        if (!params.acknowledgeEvent.SignalledSoon(kAcknowledgeLookMicros))
            params.acknowledgeEvent.Wait(platform::kInfinite);
        params.acknowledgeEvent.Reset();
        std::lock_guard lock(slot.mutex);
        if (slot.state == State::Done)
            return true;
        if (slot.state == State::Pending && params.stopEvent.IsSignalled()) {
            slot.state = State::Dropped;
            return false;
        }
        // Taken and not acknowledged yet (the receiver is still at it), or an acknowledge that
        // was not this record's: wait on.
    }
}

}  // namespace tovik::trace
