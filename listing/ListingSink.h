#pragma once
// Where a listing's text goes. The listings are stored in text mode: every line feed is written
// as a carriage return and a line feed (the conversion is done here, the platform has none).
// A batched sink collects text and hands it to the stream in large pieces; an unbatched one hands
// each Write to the stream at once, in one write, as the extended listing writes its entries.
// What the sink collects goes to the stream's descriptor with write(2) straight from the sink's
// buffer (the stream's own buffer is emptied first, so the order stays); a pipe gets a larger
// buffer, so that the reader at its other end is woken less often. A stream without a descriptor
// (a memory stream) is written through stdio.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tovik::listing {

// Terminal: plain line feeds, and the control octets a line's texts may carry shown visibly
// ("^[" for ESC), so that a frame cannot move the cursor of the terminal it is listed on.
enum class LineEnding { LineFeed, CarriageReturnLineFeed, Terminal };
enum class SinkMode { Batched, OneWritePerCall };

class ListingSink {
public:
    // The stream is not owned.
    ListingSink(std::FILE* stream, LineEnding ending, SinkMode mode);
    ~ListingSink();
    ListingSink(const ListingSink&) = delete;
    ListingSink& operator=(const ListingSink&) = delete;

    // False once a write to the stream has failed; later writes are dropped.
    bool Write(std::string_view text);
    // Hands what is collected to the stream and flushes the stream.
    bool Flush();

    bool Failed() const { return m_failed; }
    // Bytes handed to the stream so far, line ends as stored.
    std::uint64_t BytesWritten() const { return m_bytesWritten; }

private:
    bool HandOver();
    bool WriteToDescriptor(std::string_view bytes);

    std::FILE* m_stream;
    int m_descriptor = -1;
    LineEnding m_ending;
    SinkMode m_mode;
    std::string m_pending;
    std::uint64_t m_bytesWritten = 0;
    bool m_failed = false;
};

}  // namespace tovik::listing
