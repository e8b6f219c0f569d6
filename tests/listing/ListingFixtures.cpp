/*
 * Feeds a trace log held in memory to the listing functions through a temporary stream and reads
 * back what they wrote. The Run functions return the whole text with the result; the Entries
 * functions cut off the head and record a test failure if the run did not go well. ExtendedEntry
 * needs no stream and renders a single record directly.
 */
#include "tests/listing/ListingFixtures.h"

#include "tests/support/Golden.h"

#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"
#include "listing/ListingFiles.h"
#include "listing/ListingSink.h"
#include "listing/TextListing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tovik::test {
namespace {

using listing::FilePtr;

FilePtr MemoryFile(const Bytes& bytes)
{
    FilePtr file(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // The listing reads from the current position, so the stream has to go back to its start.
    std::rewind(file.get());
    return file;
}

// Drops the first lines of the text; a text with fewer line feeds than that gives an empty string.
std::string AfterLines(const std::string& text, int lines)
{
    std::size_t at = 0;
    for (int i = 0; i < lines && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    return at == std::string::npos ? std::string() : text.substr(at);
}

constexpr int kTextHeadLines = 5;
constexpr int kExtendedHeadLines = 3;

}  // namespace

ListingRun RunTextListing(const Bytes& log)
{
    FilePtr input = MemoryFile(log);
    FilePtr output(std::tmpfile());
    ListingRun run;
    {
        // The inner block ends the sink before the output is read back.
        listing::ListingSink sink(output.get(), listing::LineEnding::LineFeed, listing::SinkMode::Batched);
        run.succeeded = listing::WriteTextListing(input.get(), sink) && sink.Flush();
    }
    run.text = StreamContents(output.get());
    return run;
}

ListingRun RunExtendedListing(const Bytes& log)
{
    FilePtr input = MemoryFile(log);
    FilePtr output(std::tmpfile());
    ListingRun run;
    {
        listing::ListingSink sink(output.get(), listing::LineEnding::LineFeed,
                                    listing::SinkMode::OneWritePerCall);
        // Here succeeded tells only whether the sink could be flushed; the listing's own result is
        // in extended.
        run.extended = listing::WriteExtendedListing(input.get(), sink);
        run.succeeded = sink.Flush();
    }
    run.text = StreamContents(output.get());
    return run;
}

std::string TextEntries(const Bytes& log)
{
    const ListingRun run = RunTextListing(log);
    EXPECT_TRUE(run.succeeded);
    return AfterLines(run.text, kTextHeadLines);
}

std::string ExtendedEntries(const Bytes& log)
{
    const ListingRun run = RunExtendedListing(log);
    EXPECT_EQ(run.extended, listing::ExtendedOutcome::Complete);
    return AfterLines(run.text, kExtendedHeadLines);
}

std::string ExtendedEntry(const Bytes& record)
{
    listing::ExtendedEntryBuilder builder;
    EXPECT_TRUE(builder.Build(tracefile::RecordView(record.data(), static_cast<std::uint32_t>(record.size()))));
    // Copied into a string, because the builder ends with this function.
    return std::string(builder.Entry());
}

std::string WithCarriageReturns(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::filesystem::path GoldenPath(const std::string& name)
{
    return GoldenFilePath("listing", name);
}

void CompareWithGolden(const std::string& actual, const std::string& name)
{
    CompareWithGoldenFile(actual, "listing", name);
}

}  // namespace tovik::test
