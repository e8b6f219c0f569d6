#include "listing/ChunkedLayout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace tovik::listing {
namespace {

constexpr std::uint32_t kRecordLength = 20;

// Records of 20 bytes whose first four bytes hold their index; what lays them out only reads that.
struct FakeLog {
    explicit FakeLog(std::size_t count) : bytes(count * kRecordLength)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::memcpy(bytes.data() + i * kRecordLength, &i, sizeof i);
            records.push_back({i * kRecordLength, kRecordLength});
        }
    }
    std::vector<std::uint8_t> bytes;
    std::vector<tracefile::RecordSpan> records;
};

std::uint32_t IndexOf(const tracefile::RecordView& record)
{
    std::uint32_t index = 0;
    std::memcpy(&index, record.Bytes(), sizeof index);
    return index;
}

// Writes each record's index on a line of its own, longer for some; refuses the record refuse.
class IndexLayout final : public EntryLayout {
public:
    IndexLayout(std::size_t refuse, std::atomic<int>& made) : m_refuse(refuse) { ++made; }
    bool Append(const tracefile::RecordView& record, platform::LineBuffer& out) override
    {
        const std::uint32_t index = IndexOf(record);
        if (index == m_refuse)
            return false;
        out.Put(std::to_string(index));
        out.Put('.', index % 7);
        out.Put('\n');
        return true;
    }

private:
    std::size_t m_refuse;
};

std::string Expected(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += std::to_string(i) + std::string(i % 7, '.') + "\n";
    return text;
}

struct Outcome {
    ChunkedResult result;
    std::string text;
    int layouts = 0;
};

Outcome LayOut(const FakeLog& log, std::size_t refuse, std::size_t failWriteAfter = SIZE_MAX)
{
    Outcome run;
    std::atomic<int> made = 0;
    std::size_t writes = 0;
    run.result = LayOutInChunks(
        log.bytes, log.records, [&] { return std::make_unique<IndexLayout>(refuse, made); },
        [&](std::string_view text) {
            if (writes++ >= failWriteAfter)
                return false;
            run.text.append(text);
            return true;
        });
    run.layouts = made;
    return run;
}

// Whatever the number of threads, the text is what one thread writes, in file order; a refused
// record ends it right before that record, and a failed write ends it there.
TEST(ChunkedLayout, WritesWhatOneThreadWritesInFileOrder)
{
    for (std::size_t count : {0, 1, 4095, 4096, 4097, 100000}) {
        SCOPED_TRACE(count);
        const FakeLog log(count);
        const Outcome whole = LayOut(log, SIZE_MAX);
        EXPECT_EQ(whole.result.outcome, ChunkedOutcome::Complete);
        EXPECT_EQ(whole.text, Expected(count));
    }
    const FakeLog large(100000);
    if (ListingWorkerThreads() > 0) {
        EXPECT_GT(LayOut(large, SIZE_MAX).layouts, 1) << "a large log is shared out";
    }

    for (std::size_t refuse : {0, 1, 4095, 4096, 50001, 99999}) {
        SCOPED_TRACE(refuse);
        const Outcome cut = LayOut(large, refuse);
        EXPECT_EQ(cut.result.outcome, ChunkedOutcome::Refused);
        EXPECT_EQ(cut.result.refusedRecord, refuse);
        EXPECT_EQ(cut.text, Expected(refuse));
    }

    const Outcome failed = LayOut(large, SIZE_MAX, 3);
    EXPECT_EQ(failed.result.outcome, ChunkedOutcome::WriteFailed);
    EXPECT_LT(failed.text.size(), Expected(100000).size());
    EXPECT_EQ(failed.text, Expected(100000).substr(0, failed.text.size()));
}

}  // namespace
}  // namespace tovik::listing
