// The signature block of a file stream, and what the search leaves of standard output.

#include "tavagent/TavAgent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tovik::test {
namespace {

// The rewind is needed between writing and reading the same stream, and it puts the search at
// offset 0. The result is null if no temporary file could be made; the caller closes the stream,
// which also deletes the file.
std::FILE* StreamWith(const std::string& content)
{
    std::FILE* stream = std::tmpfile();
    if (stream) {
        std::fwrite(content.data(), 1, content.size(), stream);
        std::rewind(stream);
    }
    return stream;
}

TEST(TavSignatureSearch, TakesTheLineAtTheFirstSAfterOffset1024AndTheTwoAfterIt)
{
    // Capital letters before the offset count for nothing.
    std::FILE* stream =
        StreamWith(std::string(1024, 'S') + "xx Signature FennTav 2.1\nBuilt 1998\nFenn Intl\nnot taken\n");
    ASSERT_NE(stream, nullptr);
    char output[1536];
    std::memset(output, 0x7E, sizeof output);

    testing::internal::CaptureStdout();
    int result = SignatureSearch(stream, output);
    // Checked while the capture is still active: ending it restores descriptor 1 and would hide
    // that the search had closed it.
    bool stdoutOpen = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
    std::string printed = testing::internal::GetCapturedStdout();
    std::fclose(stream);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(stdoutOpen);
    EXPECT_EQ(printed, "  Signature FennTav 2.1\n  Built 1998\n  Fenn Intl\n");
    // The three lines are stored back to back, each with its newline and a terminator. sizeof
    // counts the last terminator too, so the byte at that index is the first one that must be
    // untouched.
    const char expected[] = "Signature FennTav 2.1\n\0Built 1998\n\0Fenn Intl\n";
    EXPECT_EQ(std::string(output, sizeof expected), std::string(expected, sizeof expected));
    EXPECT_EQ(output[sizeof expected], 0x7E);
}

TEST(TavSignatureSearch, AStreamWithoutSignatureIsReportedOnStandardError)
{
    // The first stream has its capitals only before offset 1024; the second ends before reaching
    // it.
    const std::string streams[] = {
        std::string(1024, 'S') + "no capital letter here\n",
        "Signature before the offset\n",
    };
    for (const std::string& content : streams) {
        std::FILE* stream = StreamWith(content);
        ASSERT_NE(stream, nullptr);
        char output[1536];
        std::memset(output, 0x7E, sizeof output);

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int result = SignatureSearch(stream, output);
        std::string errors = testing::internal::GetCapturedStderr();
        std::string printed = testing::internal::GetCapturedStdout();
        std::fclose(stream);

        // The result is 0 here just as for a found signature, so it cannot tell the two apart; the
        // message and the untouched output do.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(errors, "We did not find the correct string!\n");
        EXPECT_EQ(printed, "");
        EXPECT_EQ(output[0], 0x7E);
    }
}

}  // namespace
}  // namespace tovik::test
