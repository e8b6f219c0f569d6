/*
 * Runs a ListingSink against real streams: a temporary file, a memory stream, a pipe and a device
 * that refuses writes. The tests compare the bytes that arrive with the lines handed in, and check
 * that text written to the stream before and after the sink's life keeps its place. The sink works
 * on a stream it is lent, so the tests flush and end it before they use or close that stream
 * again.
 */
#include "listing/ListingSink.h"
#include "tests/support/StreamContents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tovik::listing {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A large text in lines, so that a batched sink hands it over in several pieces.
std::string ManyLines()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// What the stream held before the sink came stays first, what is written after it stays last,
// whichever way the sink writes (straight to a descriptor, or through stdio for a memory stream).
TEST(ListingSink, KeepsTheOrderOfTheStreamAroundItInEveryMode)
{
    const std::string lines = ManyLines();
    for (SinkMode mode : {SinkMode::Batched, SinkMode::OneWritePerCall}) {
        File file(std::tmpfile());
        std::fputs("before\n", file.get());  // still in the stream's buffer
        {
            ListingSink sink(file.get(), LineEnding::CarriageReturnLineFeed, mode);
            // The cut at 1000 characters falls inside a line, so line ends must not depend on how
            // the text is divided.
            ASSERT_TRUE(sink.Write(lines.substr(0, 1000)));
            ASSERT_TRUE(sink.Write(lines.substr(1000)));
            ASSERT_TRUE(sink.Flush());
            std::string stored;
            for (char c : lines)
                stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
            // Counts the bytes stored, with the added carriage returns but without the text that
            // was in the stream before.
            EXPECT_EQ(sink.BytesWritten(), stored.size());
        }
        std::fputs("after\n", file.get());
        std::string expected = "before\n";
        for (char c : lines)
            expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
        expected += "after\n";
        EXPECT_EQ(test::StreamContents(file.get()), expected);
    }

    char* memory = nullptr;
    std::size_t size = 0;
    File stream(::open_memstream(&memory, &size));
    {
        ListingSink sink(stream.get(), LineEnding::LineFeed, SinkMode::Batched);
        ASSERT_TRUE(sink.Write(lines));
        ASSERT_TRUE(sink.Flush());
    }
    // Closing the stream settles memory and size; the buffer then belongs to the caller, who frees
    // it.
    stream.reset();
    EXPECT_EQ(std::string(memory, size), lines);
    std::free(memory);
}

TEST(ListingSink, WritesAPipeWholeAndGivesItALargerBuffer)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const int before = ::fcntl(ends[1], F_GETPIPE_SZ);
    std::string received;
    // Drains the pipe while the sink writes: the lines come to 208890 bytes, more than the 65536 a
    // Linux pipe usually holds, and a full pipe would block the writer.
    std::thread reader([&] {
        char chunk[4096];
        for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<std::size_t>(n));
    });
    const std::string lines = ManyLines();
    File out(::fdopen(ends[1], "w"));
    {
        ListingSink sink(out.get(), LineEnding::LineFeed, SinkMode::Batched);
        // 1 MiB, where the system lets a process have that much.
        long allowed = 0;
        if (File limit(std::fopen("/proc/sys/fs/pipe-max-size", "r")); limit)
            allowed = std::fscanf(limit.get(), "%ld", &allowed) == 1 ? allowed : 0;
        if (allowed >= (1 << 20) || ::geteuid() == 0)
            EXPECT_EQ(::fcntl(ends[1], F_GETPIPE_SZ), 1 << 20);
        else
            EXPECT_GE(::fcntl(ends[1], F_GETPIPE_SZ), before);
        ASSERT_TRUE(sink.Write(lines));
        ASSERT_TRUE(sink.Flush());
    }
    // Closes the writing end. Until then the reader sees no end of the data, and join would wait
    // forever.
    out.reset();
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received, lines);
}

TEST(ListingSink, AFailedWriteIsReportedAndLaterWritesAreDropped)
{
    File full(std::fopen("/dev/full", "w"));
    ASSERT_TRUE(full);
    // With one write per call the error shows in Write itself and not later in Flush.
    ListingSink sink(full.get(), LineEnding::LineFeed, SinkMode::OneWritePerCall);
    EXPECT_FALSE(sink.Write("text\n"));
    EXPECT_TRUE(sink.Failed());
    EXPECT_FALSE(sink.Write("more\n"));
    EXPECT_FALSE(sink.Flush());
}

}  // namespace
}  // namespace tovik::listing
