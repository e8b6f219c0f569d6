/*
 * Finds a text block in a file by its first letter, prints up to three lines of it and packs them
 * into the caller's buffer.
 */
#include "service/ServiceTexts.h"
#include "tavagent/TavAgent.h"

#include <cstring>

namespace {

constexpr long kSignatureOffset = 1024;
constexpr int kSignatureStart = 'S';
constexpr int kLineCapacity = 512;  // 511 characters and the terminator
constexpr int kSignatureLines = 3;

}  // namespace

int SignatureSearch(std::FILE* stream, char* output)
{
    using namespace tovik::tav;
    std::fseek(stream, kSignatureOffset, SEEK_SET);
    int c = 0;
    while ((c = std::fgetc(stream)) != EOF && c != kSignatureStart) {
    }
    // Put back so that the first line read below begins with it.
    if (c == kSignatureStart)
        std::ungetc(c, stream);

    char line[kLineCapacity];
    char* next = output;
    int found = 0;
    while (found < kSignatureLines && std::fgets(line, kLineCapacity, stream)) {
        std::printf(kSignatureLineFormat, line);
        if (next) {
            // The terminator is counted, so "Sab\n" takes 5 bytes; three full lines take 3 * 512 =
            // 1536.
            std::size_t length = std::strlen(line) + 1;
            std::memcpy(next, line, length);
            next += length;
        }
        ++found;
    }
    if (found == 0)
        std::fputs(kSignatureNotFoundText, stderr);
    // Standard output stays open: the caller's process goes on using it.
    return std::fflush(stdout) == 0 ? 0 : -1;
}
