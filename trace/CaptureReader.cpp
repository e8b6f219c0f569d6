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
using State = TraceHandOffSlot::State;

// The writer holds its lock for the few microseconds of one append. A read that met it waits for
// the unlock, at most this long per pass, so that a lock that lasts still lets a stop through.
constexpr std::uint32_t kLockedWaitMilliseconds = 1;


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
      m_readAhead(new (std::nothrow) std::uint8_t[kReadAheadSize]),
      m_handOff(std::make_shared<TraceHandOffSlot>())
{
    if (!m_recordBuffer || !m_readAhead) {
        m_recordBuffer.reset();
        platform::ShowMessage(kUnableToAllocateText);
    }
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
    m_watch = std::make_unique<platform::FileWatch>();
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
    m_watch->Wake();
    m_acknowledgeEvent.Set();
    m_doneEvent.Wait(platform::kInfinite);
    m_thread.Join();
    m_watch.reset();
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
    m_position = m_params.restartPosition;
    m_readAheadSize = 0;
    OpenCaptureFile(file);
    while (!m_params.stopEvent.IsSignalled())
        ReadOnePass(file);
    file.Close();
    m_params.doneEvent.Set();
    return 0;
}

bool CaptureReader::OpenCaptureFile(File& file)
{
    // Watched before the first read, so that a write after any read wakes the wait after it.
    m_watch->Watch(m_params.captureFilePath);
    file = File::Open(m_params.captureFilePath, platform::kAccessRead, platform::kShareWrite,
                      platform::Disposition::OpenExisting);
    m_readAheadSize = 0;
    return file.IsOpen();
}

void CaptureReader::PauseForWriter()
{
    m_idlePasses.fetch_add(1);
    WaitForWriter();
}

void CaptureReader::WaitForWriter()
{
    // The stop wakes the watch, so it ends this wait at once whenever it comes.
    if (!m_params.stopEvent.IsSignalled())
        m_watch->Wait(platform::ScaledTimeout(kReaderPauseMilliseconds));
}

void CaptureReader::RetryAfterLock(File& file, std::uint64_t position)
{
    m_position = position;
    m_lockedPasses.fetch_add(1);
    file.WaitUntilUnlocked(position, kReadAheadSize, kLockedWaitMilliseconds);
}

CaptureReader::ReadOutcome CaptureReader::ReadAhead(File& file, std::uint64_t position, std::size_t size)
{
    if (position >= m_readAheadStart && position - m_readAheadStart <= m_readAheadSize &&
        m_readAheadSize - (position - m_readAheadStart) >= size)
        return ReadOutcome::Complete;
    m_readAheadStart = position;
    m_readAheadSize = 0;
    std::size_t got = 0;
    const platform::ErrorCode error = file.ReadAt(position, m_readAhead.get(), kReadAheadSize, &got);
    if (error == platform::kErrorLockViolation)
        return ReadOutcome::Locked;
    if (error != platform::kErrorSuccess)
        return ReadOutcome::Short;
    m_readAheadSize = got;
    return got >= size ? ReadOutcome::Complete : ReadOutcome::Short;
}

const std::uint8_t* CaptureReader::ReadAheadAt(std::uint64_t position) const
{
    return m_readAhead.get() + (position - m_readAheadStart);
}

void CaptureReader::ReadOnePass(File& file)
{
    TraceReaderParams& params = m_params;
    m_passes.fetch_add(1);
    if (!file.IsOpen() && !OpenCaptureFile(file)) {
        PauseForWriter();
        return;
    }
    const std::uint64_t passStart = m_position;
    params.restartPosition = passStart;

    std::uint64_t recordStart = passStart;
    if (passStart == 0) {
        // Its content is not checked. A short or locked file header is waited for like a short
        // record header, so a file still being created is not polled without pause.
        const ReadOutcome header = ReadAhead(file, 0, tracefile::kFileHeaderSize);
        if (header == ReadOutcome::Locked)
            return RetryAfterLock(file, 0);
        if (header == ReadOutcome::Short)
            return PauseForWriter();
        recordStart = tracefile::kFileHeaderSize;
    }

    const ReadOutcome head = ReadAhead(file, recordStart, tracefile::kCommonHeaderSize);
    if (head == ReadOutcome::Locked)
        return RetryAfterLock(file, passStart);
    if (head == ReadOutcome::Short)  // the writer has not written the next record yet
        return PauseForWriter();
    if (tracefile::CheckRecordHeader(ReadAheadAt(recordStart)) != tracefile::RecordRule::Passed) {
        m_position = recordStart + tracefile::kCommonHeaderSize;  // the next pass starts 16 octets on
        return;
    }
    const std::uint32_t length = ReadLe32(ReadAheadAt(recordStart) + tracefile::kOffTotalLength);
    const ReadOutcome rest = ReadAhead(file, recordStart, length);
    if (rest == ReadOutcome::Locked)
        return RetryAfterLock(file, passStart);
    if (rest == ReadOutcome::Short)  // read again from its start once the writer wrote more
        return WaitForWriter();
    m_position = recordStart + length;
    std::uint8_t* record = params.recordBuffer;
    std::memcpy(record, ReadAheadAt(recordStart), length);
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
