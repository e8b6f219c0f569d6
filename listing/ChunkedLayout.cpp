#include "listing/ChunkedLayout.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <sched.h>

namespace tovik::listing {
namespace {

using platform::LineBuffer;

// About a megabyte of text listing, a few of the extended listing.
constexpr std::size_t kRecordsPerChunk = 4096;
constexpr unsigned kMostWorkers = 3;
// Chunks laid out ahead of the one being written, per thread that lays them out.
constexpr std::size_t kChunksAheadPerThread = 2;
// Text laid out on the calling thread alone goes to write in pieces of about this size.
constexpr std::size_t kPieceSize = 256 * 1024;

// Each on cache lines of its own: a worker writes its chunk's size with every field it lays out.
struct alignas(64) Chunk {
    LineBuffer text;
    std::size_t refusedAt = 0;  // the record refused, or the end of the chunk
    bool refused = false;
    bool done = false;
};

tracefile::RecordView ViewOf(std::span<const std::uint8_t> log, const tracefile::RecordSpan& record)
{
    return tracefile::RecordView(log.data() + record.offset, record.length);
}

void LayOutChunk(std::span<const std::uint8_t> log, std::span<const tracefile::RecordSpan> records, std::size_t first,
                 EntryLayout& layout, Chunk& chunk)
{
    chunk.text.Clear();
    chunk.refused = false;
    const std::size_t end = std::min(first + kRecordsPerChunk, records.size());
    for (std::size_t i = first; i < end; ++i) {
        if (!layout.Append(ViewOf(log, records[i]), chunk.text)) {
            chunk.refused = true;
            chunk.refusedAt = i;
            return;
        }
    }
}

ChunkedResult LayOutAlone(std::span<const std::uint8_t> log, std::span<const tracefile::RecordSpan> records,
                          const std::function<std::unique_ptr<EntryLayout>()>& makeLayout,
                          const std::function<bool(std::string_view)>& write)
{
    const std::unique_ptr<EntryLayout> layout = makeLayout();
    LineBuffer text;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (!layout->Append(ViewOf(log, records[i]), text)) {
            if (!write(text.View()))
                return {ChunkedOutcome::WriteFailed, 0};
            return {ChunkedOutcome::Refused, i};
        }
        if (text.Size() >= kPieceSize) {
            if (!write(text.View()))
                return {ChunkedOutcome::WriteFailed, 0};
            text.Clear();
        }
    }
    return {write(text.View()) ? ChunkedOutcome::Complete : ChunkedOutcome::WriteFailed, 0};
}

// The chunks in flight: the workers and the calling thread take the next chunk while it is at most
// a window ahead of the one being written; the calling thread writes them in order and gives their
// slot back.
class ChunkPipeline {
public:
    ChunkPipeline(std::span<const std::uint8_t> log, std::span<const tracefile::RecordSpan> records, unsigned workers)
        : m_log(log),
          m_records(records),
          m_chunkCount((records.size() + kRecordsPerChunk - 1) / kRecordsPerChunk),
          m_slots((workers + 1) * kChunksAheadPerThread)
    {
    }

    void Work(const std::function<std::unique_ptr<EntryLayout>()>& makeLayout)
    {
        const std::unique_ptr<EntryLayout> layout = makeLayout();
        for (;;) {
            std::size_t chunk = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_stop || m_nextChunk >= m_chunkCount || CanTake(); });
                if (m_stop || m_nextChunk >= m_chunkCount)
                    return;
                chunk = m_nextChunk++;
            }
            LayOut(chunk, *layout);
        }
    }

    // The calling thread lays out chunks too: while the chunk it is to write next is not done, it
    // takes the next chunk that no worker has taken yet (that one, or one further ahead).
    ChunkedResult WriteInOrder(EntryLayout& ownLayout, const std::function<bool(std::string_view)>& write)
    {
        ChunkedResult result;
        for (std::size_t chunk = 0; chunk < m_chunkCount; ++chunk) {
            Chunk& slot = m_slots[chunk % m_slots.size()];
            LayOutUntilDone(slot, ownLayout);
            if (!write(slot.text.View())) {
                result = {ChunkedOutcome::WriteFailed, 0};
                break;
            }
            if (slot.refused) {
                result = {ChunkedOutcome::Refused, slot.refusedAt};
                break;
            }
            {
                std::lock_guard lock(m_mutex);
                slot.done = false;
                m_written = chunk + 1;
            }
            m_changed.notify_all();
        }
        Stop();
        return result;
    }

    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
    }

private:
    // Whether a chunk is there to be taken: not yet taken, and its slot written out (called locked).
    bool CanTake() const { return m_nextChunk < m_chunkCount && m_nextChunk < m_written + m_slots.size(); }

    void LayOut(std::size_t chunk, EntryLayout& layout)
    {
        Chunk& slot = m_slots[chunk % m_slots.size()];
        LayOutChunk(m_log, m_records, chunk * kRecordsPerChunk, layout, slot);
        {
            std::lock_guard lock(m_mutex);
            slot.done = true;
        }
        m_changed.notify_all();
    }

    void LayOutUntilDone(const Chunk& slot, EntryLayout& ownLayout)
    {
        for (;;) {
            std::size_t chunk = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this, &slot] { return slot.done || CanTake(); });
                if (slot.done)
                    return;
                chunk = m_nextChunk++;
            }
            LayOut(chunk, ownLayout);
        }
    }

    std::span<const std::uint8_t> m_log;
    std::span<const tracefile::RecordSpan> m_records;
    std::size_t m_chunkCount;
    std::vector<Chunk> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_nextChunk = 0;  // the next chunk a worker takes
    std::size_t m_written = 0;    // chunks written so far
    bool m_stop = false;
};

}  // namespace

std::span<const tracefile::RecordSpan> SelectedRecords(std::span<const tracefile::RecordSpan> records,
                                                       const RecordSelection& selection,
                                                       std::vector<tracefile::RecordSpan>& storage)
{
    if (!selection)
        return records;
    storage.clear();
    for (std::size_t position = 0; position < records.size(); ++position) {
        if (selection(position))
            storage.push_back(records[position]);
    }
    return storage;
}

unsigned ListingWorkerThreads()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    const int processors = CPU_COUNT(&allowed);
    return processors <= 1 ? 0 : std::min<unsigned>(static_cast<unsigned>(processors - 1), kMostWorkers);
}

ChunkedResult LayOutInChunks(std::span<const std::uint8_t> log, std::span<const tracefile::RecordSpan> records,
                             const std::function<std::unique_ptr<EntryLayout>()>& makeLayout,
                             const std::function<bool(std::string_view)>& write)
{
    const std::size_t chunks = (records.size() + kRecordsPerChunk - 1) / kRecordsPerChunk;
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(ListingWorkerThreads(), chunks / 2));
    if (workers == 0)
        return LayOutAlone(log, records, makeLayout, write);
    ChunkPipeline pipeline(log, records, workers);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) {
        try {
            threads.emplace_back([&pipeline, &makeLayout] { pipeline.Work(makeLayout); });
        } catch (const std::system_error&) {
            break;  // the threads there are do the work
        }
    }
    if (threads.empty())
        return LayOutAlone(log, records, makeLayout, write);
    const std::unique_ptr<EntryLayout> ownLayout = makeLayout();
    const ChunkedResult result = pipeline.WriteInOrder(*ownLayout, write);
    for (std::thread& thread : threads)
        thread.join();
    return result;
}

}  // namespace tovik::listing
