/*
 * Exercises opening, reading, writing, locking, moving and deleting files on real files that lie,
 * but for one test, in a temporary folder of the test's own. Share modes and dispositions are
 * driven by tables: one row describes an open and its outcome, one test body runs the rows, and
 * the row's name ends the test's name. The other tests are step-by-step scenarios in which
 * position, contents and locks carry over from one step to the next, so reordering their lines
 * changes the expected values. Lock tests use two handles on one file, because a lock binds the
 * other handles and not its owner.
 */
#include "platform/File.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "platform/Event.h"

#include <chrono>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace tovik::platform {
namespace {

using test::ReadFileText;
using test::TempDir;

// The bytes go out without a terminating null, so the file is exactly as long as the text:
// "0123456789" makes a file of 10 bytes.
void WriteText(const std::string& path, const std::string& text)
{
    test::WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

constexpr std::uint32_t kReadWrite = kAccessRead | kAccessWrite;

// The first open of a row must succeed; expected is the outcome of the second open alone.
struct ShareCase {
    const char* name;
    std::uint32_t firstAccess, firstShare;
    std::uint32_t secondAccess, secondShare;
    ErrorCode expected;
};

class FileSharing : public testing::TestWithParam<ShareCase> {};

// Sharing is checked both ways: the second handle's access must be within what the first shares,
// and the first's access within what the second shares. In ReaderThatDeniesTheWriter the reader's
// access is allowed by the writer's kShareRead, yet the open fails because the reader shares only
// reading while the first handle holds write access.
TEST_P(FileSharing, SecondOpenOfTheSameFile)
{
    const ShareCase& c = GetParam();
    TempDir dir;
    std::string path = dir.File("trc0000.log").string();
    WriteText(path, "header");

    // Starts at a value other than success, so the check below passes only if Open stores its
    // result.
    ErrorCode error = 1;
    File first = File::Open(path, c.firstAccess, c.firstShare, Disposition::OpenExisting, &error);
    ASSERT_EQ(error, kErrorSuccess);
    File second = File::Open(path, c.secondAccess, c.secondShare, Disposition::OpenExisting, &error);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(second.IsOpen(), c.expected == kErrorSuccess);

    // Once the first handle is gone nothing stands in the way.
    first.Close();
    // The second handle must go too: in NoAccessNeedsNoSharing it is open with kShareNone and
    // would itself refuse the third open. In the rows that expect a violation it never opened, so
    // Close has to accept such a handle. The third open repeats the second's modes, which shows
    // that the refusal came from the first handle and not from the request.
    second.Close();
    File third = File::Open(path, c.secondAccess, c.secondShare, Disposition::OpenExisting, &error);
    EXPECT_EQ(error, kErrorSuccess);
}

// GoogleTest builds test names from the lambda's result, so a new row needs a unique name of
// letters, digits and underscores. The last row shows that a handle with access 0 takes no part in
// the sharing check, even though both sides pass kShareNone.
INSTANTIATE_TEST_SUITE_P(
    Modes, FileSharing,
    testing::Values(
        // The capture file: its writer denies other writers, its reader shares write access.
        ShareCase{"ReaderBesideCaptureWriter", kAccessWrite, kShareRead, kAccessRead, kShareWrite, kErrorSuccess},
        ShareCase{"CaptureWriterBesideReader", kAccessRead, kShareWrite, kAccessWrite, kShareRead, kErrorSuccess},
        ShareCase{"ExclusiveProbeOfCaptureFile", kAccessWrite, kShareRead, kAccessWrite, kShareNone,
                  kErrorSharingViolation},
        ShareCase{"SecondWriterDenied", kAccessWrite, kShareRead, kAccessWrite, kShareRead, kErrorSharingViolation},
        ShareCase{"ReaderThatDeniesTheWriter", kAccessWrite, kShareRead, kAccessRead, kShareRead,
                  kErrorSharingViolation},
        ShareCase{"TwoSharingReaders", kAccessRead, kShareRead, kAccessRead, kShareRead, kErrorSuccess},
        ShareCase{"ExclusiveReader", kAccessRead, kShareNone, kAccessRead, kShareRead | kShareWrite,
                  kErrorSharingViolation},
        ShareCase{"NoAccessNeedsNoSharing", 0, kShareNone, kReadWrite, kShareNone, kErrorSuccess}),
    [](const auto& param) { return std::string(param.param.name); });

// CreateAlways empties an existing file, so the sharing check has to come before the truncation.
// The writer stays open to provoke the refusal, and its seven bytes must still be there
// afterwards.
TEST(File, RefusedCreateLeavesTheFileAlone)
{
    TempDir dir;
    std::string path = dir.File("trc0000.log").string();
    ErrorCode error = 1;
    File writer = File::Open(path, kAccessWrite, kShareRead, Disposition::CreateAlways, &error);
    ASSERT_EQ(error, kErrorSuccess);
    ASSERT_EQ(writer.Write("records", 7), kErrorSuccess);

    File other = File::Open(path, kAccessWrite, kShareNone, Disposition::CreateAlways, &error);
    EXPECT_EQ(error, kErrorSharingViolation);
    EXPECT_EQ(ReadFileText(path), "records");
}

// In contentAfter an empty text and null differ: "" asks for a file that exists with no bytes, as
// after CreateAlways, while "old" asks for the contents written beforehand to have survived.
struct DispositionCase {
    const char* name;
    bool exists;
    std::uint32_t access;
    Disposition disposition;
    ErrorCode expected;
    const char* contentAfter;  // null: the file does not exist afterwards
};

class FileDisposition : public testing::TestWithParam<DispositionCase> {};

// The outcome is judged twice, by the error and handle that Open gives and by what is on disk
// after the close, so a failing open that still created or emptied the file is caught.
TEST_P(FileDisposition, OpensCreatesOrFails)
{
    const DispositionCase& c = GetParam();
    TempDir dir;
    std::string path = dir.File("f.log").string();
    if (c.exists)
        WriteText(path, "old");
    ErrorCode error = 1;
    File file = File::Open(path, c.access, kShareNone, c.disposition, &error);
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(file.IsOpen(), c.expected == kErrorSuccess);
    file.Close();
    struct stat st {};
    bool existsAfter = ::stat(path.c_str(), &st) == 0;
    // An assertion that ends the test here keeps the comparison below from reading a file that is
    // not there.
    ASSERT_EQ(existsAfter, c.contentAfter != nullptr);
    if (c.contentAfter) {
        EXPECT_EQ(ReadFileText(path), c.contentAfter);
    }
}

// TruncateExisting appears twice with only the access changed: with read access it is refused and
// "old" stays, with write access the file ends up empty. OpenAlways, in contrast, creates the
// missing file even with read access alone.
INSTANTIATE_TEST_SUITE_P(
    All, FileDisposition,
    testing::Values(DispositionCase{"CreateNewOverExisting", true, kAccessWrite, Disposition::CreateNew,
                                    kErrorFileExists, "old"},
                    DispositionCase{"CreateNewFresh", false, kAccessWrite, Disposition::CreateNew, kErrorSuccess, ""},
                    DispositionCase{"CreateAlwaysEmpties", true, kAccessWrite, Disposition::CreateAlways,
                                    kErrorSuccess, ""},
                    DispositionCase{"OpenExistingMissing", false, kAccessRead, Disposition::OpenExisting,
                                    kErrorFileNotFound, nullptr},
                    DispositionCase{"OpenExistingKeeps", true, kReadWrite, Disposition::OpenExisting, kErrorSuccess,
                                    "old"},
                    DispositionCase{"OpenAlwaysCreates", false, kAccessRead, Disposition::OpenAlways, kErrorSuccess,
                                    ""},
                    DispositionCase{"TruncateNeedsWriteAccess", true, kAccessRead, Disposition::TruncateExisting,
                                    kErrorInvalidParameter, "old"},
                    DispositionCase{"TruncateExisting", true, kAccessWrite, Disposition::TruncateExisting,
                                    kErrorSuccess, ""}),
    [](const auto& param) { return std::string(param.param.name); });

// Three causes have three codes: the last part of the path is missing, its folder is missing, or
// the path names a folder. CreateAlways would make the file but does not make "nodir". The
// returned handles are dropped at once, as only the error counts.
TEST(File, MissingFileAndMissingFolderAreTold)
{
    TempDir dir;
    ErrorCode error = 0;
    File::Open(dir.File("none.log").string(), kAccessRead, kShareRead, Disposition::OpenExisting, &error);
    EXPECT_EQ(error, kErrorFileNotFound);
    File::Open(dir.File("nodir/none.log").string(), kAccessWrite, kShareRead, Disposition::CreateAlways, &error);
    EXPECT_EQ(error, kErrorPathNotFound);
    File::Open(dir.Path().string(), kAccessRead, kShareRead, Disposition::OpenExisting, &error);
    EXPECT_EQ(error, kErrorAccessDenied);
}

TEST(File, ReadReturnsWhatThereIsAndSeekAndSizeAgree)
{
    TempDir dir;
    std::string path = dir.File("f.log").string();
    WriteText(path, "0123456789");
    File file = File::Open(path, kAccessRead, kShareRead, Disposition::OpenExisting);
    ASSERT_TRUE(file.IsOpen());

    std::uint64_t size = 0;
    ASSERT_EQ(file.Size(&size), kErrorSuccess);
    EXPECT_EQ(size, 10u);
    std::uint64_t position = 0;
    // Four back from the end of ten bytes is position 6, so the read below asks for 16 bytes and
    // gets the four from 6 to 9.
    ASSERT_EQ(file.Seek(-4, SeekOrigin::End, &position), kErrorSuccess);
    EXPECT_EQ(position, 6u);

    char buffer[16] = {};
    std::size_t got = 99;
    ASSERT_EQ(file.Read(buffer, sizeof buffer, &got), kErrorSuccess);
    EXPECT_EQ(std::string(buffer, got), "6789");
    ASSERT_EQ(file.Read(buffer, sizeof buffer, &got), kErrorSuccess);
    EXPECT_EQ(got, 0u);  // the end of the file is not an error

    // A target before the start of the file is an error of its own, unlike reading at the end,
    // which succeeds with zero bytes.
    EXPECT_EQ(file.Seek(-1, SeekOrigin::Begin), kErrorNegativeSeek);
    EXPECT_EQ(file.Write("x", 1), kErrorAccessDenied);

    // A read at an offset takes what is there and leaves the position where it was.
    ASSERT_EQ(file.Seek(2, SeekOrigin::Begin), kErrorSuccess);
    ASSERT_EQ(file.ReadAt(7, buffer, sizeof buffer, &got), kErrorSuccess);
    EXPECT_EQ(std::string(buffer, got), "789");
    ASSERT_EQ(file.ReadAt(10, buffer, sizeof buffer, &got), kErrorSuccess);
    EXPECT_EQ(got, 0u);
    // Continues from position 2, set before the two ReadAt calls; had either moved the position,
    // this would not give "234".
    ASSERT_EQ(file.Read(buffer, 3, &got), kErrorSuccess);
    EXPECT_EQ(std::string(buffer, got), "234");
}

// The handle follows its own position (asking for it costs no call): whatever moved it last, the
// position it reports is where its next read or write happens.
TEST(File, ReportedPositionIsWhereTheNextReadOrWriteHappens)
{
    TempDir dir;
    std::string path = dir.File("f.log").string();
    File file = File::Open(path, kReadWrite, kShareRead, Disposition::CreateAlways);
    ASSERT_TRUE(file.IsOpen());
    // Seeking by 0 from the current position reports it without moving. The check is an EXPECT
    // because a fatal ASSERT cannot be used in a function that returns a value.
    auto positionOf = [](File& handle) {
        std::uint64_t at = 99;
        EXPECT_EQ(handle.Seek(0, SeekOrigin::Current, &at), kErrorSuccess);
        return at;
    };
    EXPECT_EQ(positionOf(file), 0u);
    ASSERT_EQ(file.Write("0123456789", 10), kErrorSuccess);
    EXPECT_EQ(positionOf(file), 10u);

    char buffer[16] = {};
    std::size_t got = 0;
    ASSERT_EQ(file.Seek(3, SeekOrigin::Begin), kErrorSuccess);
    ASSERT_EQ(file.Read(buffer, 4, &got), kErrorSuccess);
    // The seek to 3 plus four bytes read gives 7, and the ReadAt from offset 0 that follows must
    // not disturb it.
    EXPECT_EQ(positionOf(file), 7u);
    ASSERT_EQ(file.ReadAt(0, buffer, sizeof buffer, &got), kErrorSuccess);  // leaves it where it was
    EXPECT_EQ(positionOf(file), 7u);
    ASSERT_EQ(file.Read(buffer, sizeof buffer, &got), kErrorSuccess);  // stops at the end
    EXPECT_EQ(std::string(buffer, got), "789");
    EXPECT_EQ(positionOf(file), 10u);

    // Cutting the file to five bytes also brings the position back from 10 to 5. The write then
    // lands right behind "01234" and makes seven bytes, so two back from the end is 5 again; a
    // position left at 10 would put "ab" beyond a gap.
    ASSERT_EQ(file.SetEnd(5), kErrorSuccess);
    EXPECT_EQ(positionOf(file), 5u);
    ASSERT_EQ(file.Write("ab", 2), kErrorSuccess);
    ASSERT_EQ(file.Seek(-2, SeekOrigin::End), kErrorSuccess);
    File moved = std::move(file);  // the position moves with the handle
    EXPECT_EQ(positionOf(moved), 5u);
    ASSERT_EQ(moved.Read(buffer, sizeof buffer, &got), kErrorSuccess);
    EXPECT_EQ(std::string(buffer, got), "ab");
    EXPECT_EQ(ReadFileText(path), "01234ab");
}

// The capture file's writer locks the bytes already in the file while it appends.
TEST(FileLock, OtherHandlesCannotReadLockedBytes)
{
    TempDir dir;
    std::string path = dir.File("trc0000.log").string();
    File writer = File::Open(path, kAccessWrite, kShareRead, Disposition::CreateAlways);
    ASSERT_EQ(writer.Write("0123456789", 10), kErrorSuccess);
    // The reader has to share writing because the writer's handle is already open with write
    // access.
    File reader = File::Open(path, kAccessRead, kShareWrite, Disposition::OpenExisting);
    ASSERT_TRUE(reader.IsOpen());

    // Offset and length: bytes 0 to 9 are locked, and the next write starts at position 10.
    ASSERT_EQ(writer.Lock(0, 10), kErrorSuccess);
    ASSERT_EQ(writer.Write("AB", 2), kErrorSuccess);  // the append lies beyond the lock

    char buffer[4];
    std::size_t got = 0;
    struct Probe {
        std::int64_t at;
        std::size_t length;
        ErrorCode expected;
    };
    // One locked byte in the range fails the whole read: the probe at 8 covers 8 to 11 and is
    // refused although 10 and 11 are free. The probes at 9 and 10 pin the lock's last byte and the
    // first one after it.
    for (Probe p : {Probe{0, 4, kErrorLockViolation}, Probe{8, 4, kErrorLockViolation},
                    Probe{9, 1, kErrorLockViolation}, Probe{10, 2, kErrorSuccess}}) {
        SCOPED_TRACE(p.at);
        ASSERT_EQ(reader.Seek(p.at, SeekOrigin::Begin), kErrorSuccess);
        EXPECT_EQ(reader.Read(buffer, p.length, &got), p.expected);
        EXPECT_EQ(reader.ReadAt(static_cast<std::uint64_t>(p.at), buffer, p.length, &got), p.expected);
    }
    // The owner itself writes through its own lock.
    ASSERT_EQ(writer.Seek(0, SeekOrigin::Begin), kErrorSuccess);
    // Writes the character already there, so the text read at the end of the test stays "0123".
    EXPECT_EQ(writer.Write("0", 1), kErrorSuccess);

    // Another handle can neither lock over it nor unlock it.
    EXPECT_EQ(reader.Lock(5, 1), kErrorLockViolation);
    // The range is the exact one, but the lock belongs to the writer's handle, so for the reader
    // there is nothing to unlock.
    EXPECT_EQ(reader.Unlock(0, 10), kErrorNotLocked);
    EXPECT_EQ(writer.Unlock(0, 9), kErrorNotLocked);  // only the exact range unlocks

    ASSERT_EQ(writer.Unlock(0, 10), kErrorSuccess);
    ASSERT_EQ(reader.Seek(0, SeekOrigin::Begin), kErrorSuccess);
    ASSERT_EQ(reader.Read(buffer, 4, &got), kErrorSuccess);
    EXPECT_EQ(std::string(buffer, got), "0123");
}

TEST(FileLock, ClosingTheOwnerReleasesItsLocks)
{
    TempDir dir;
    std::string path = dir.File("f.log").string();
    WriteText(path, "0123456789");
    File reader = File::Open(path, kAccessRead, kShareRead | kShareWrite, Disposition::OpenExisting);
    {
        File writer = File::Open(path, kAccessWrite, kShareRead | kShareWrite, Disposition::OpenExisting);
        ASSERT_EQ(writer.Lock(0, 10), kErrorSuccess);
        // The read below must still be refused, so moving from a handle must not release its
        // locks. No Unlock follows: the end of this scope closes the file and thereby frees the
        // bytes.
        File moved = std::move(writer);  // the lock moves with the handle
        char c;
        std::size_t got = 0;
        EXPECT_EQ(reader.Read(&c, 1, &got), kErrorLockViolation);
    }
    char c;
    std::size_t got = 0;
    EXPECT_EQ(reader.Read(&c, 1, &got), kErrorSuccess);
    EXPECT_EQ(got, 1u);
}

// A reader that met a lock waits for the unlock (or the close) instead of polling; its own locks
// and ranges beside the lock do not hold it.
TEST(FileLock, AWaitForLockedBytesEndsWithTheUnlockOrItsTimeOut)
{
    TempDir dir;
    std::string path = dir.File("trc0000.log").string();
    File writer = File::Open(path, kAccessWrite, kShareRead, Disposition::CreateAlways);
    ASSERT_EQ(writer.Write("0123456789", 10), kErrorSuccess);
    File reader = File::Open(path, kAccessRead, kShareWrite, Disposition::OpenExisting);
    ASSERT_EQ(writer.Lock(0, 10), kErrorSuccess);

    EXPECT_FALSE(reader.WaitUntilUnlocked(0, 4, 1)) << "still locked after its time-out";
    // The range starts at 10, just past the last locked byte 9. With no time limit, a range
    // wrongly taken as overlapping would hang the test here.
    EXPECT_TRUE(reader.WaitUntilUnlocked(10, 100, kInfinite)) << "beside the lock";
    EXPECT_TRUE(writer.WaitUntilUnlocked(0, 10, kInfinite)) << "its own lock";

    // The unlock round has to come first, since the writer is closed for good in the other. After
    // the first round the lock is taken again so that the second has something to wait for.
    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose);
        // The short sleep lets the wait below normally begin before the lock goes away.
        std::thread owner([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (byClose)
                writer.Close();
            else
                EXPECT_EQ(writer.Unlock(0, 10), kErrorSuccess);
        });
        EXPECT_TRUE(reader.WaitUntilUnlocked(0, 4, kInfinite));
        // The thread uses the writer by reference, so it must have finished before the writer is
        // locked again or the next round starts.
        owner.join();
        if (!byClose) {
            ASSERT_EQ(writer.Lock(0, 10), kErrorSuccess);
        }
    }
}

TEST(FileMove, NeverReplacesAnExistingFile)
{
    TempDir dir;
    std::string from = dir.File("trc0000.log").string();
    std::string to = dir.File("saved.log").string();
    WriteText(from, "capture");
    WriteText(to, "earlier");
    EXPECT_EQ(MoveFile(from, to), kErrorAlreadyExists);
    EXPECT_EQ(ReadFileText(from), "capture");
    EXPECT_EQ(ReadFileText(to), "earlier");

    std::string fresh = dir.File("fresh.log").string();
    ASSERT_EQ(MoveFile(from, fresh), kErrorSuccess);
    EXPECT_EQ(ReadFileText(fresh), "capture");
    struct stat st {};
    EXPECT_NE(::stat(from.c_str(), &st), 0);
}

TEST(FileMove, FailuresLeaveTheSourceInPlace)
{
    TempDir dir;
    std::string from = dir.File("trc0000.log").string();
    WriteText(from, "capture");
    EXPECT_EQ(MoveFile(dir.File("none.log").string(), dir.File("x.log").string()), kErrorFileNotFound);
    EXPECT_EQ(MoveFile(from, dir.File("nodir/x.log").string()), kErrorPathNotFound);
    {
        // The handle shares reading and writing but not deletion, and that is enough to refuse
        // both the move and the delete while it is open.
        File open = File::Open(from, kAccessRead, kShareRead | kShareWrite, Disposition::OpenExisting);
        EXPECT_EQ(MoveFile(from, dir.File("x.log").string()), kErrorSharingViolation);
        EXPECT_EQ(DeleteFile(from), kErrorSharingViolation);
    }
    EXPECT_EQ(ReadFileText(from), "capture");
}

TEST(FileMove, AcrossFileSystems)
{
    TempDir dir;
    struct stat tmp {};
    struct stat shm {};
    // A plain rename cannot cross file systems, so the test needs source and target on different
    // devices and is skipped where /dev/shm is missing or on the same one.
    if (::stat(dir.Path().c_str(), &tmp) != 0 || ::stat("/dev/shm", &shm) != 0 || tmp.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    // This file lies outside the temporary folder; the process id keeps runs at the same time from
    // sharing a name.
    std::string from = "/dev/shm/tovik-move-test-" + std::to_string(::getpid());
    WriteText(from, "capture");
    std::string to = dir.File("saved.log").string();
    ASSERT_EQ(MoveFile(from, to), kErrorSuccess);
    EXPECT_EQ(ReadFileText(to), "capture");
    EXPECT_NE(::stat(from.c_str(), &shm), 0);

    // Also here an existing target stays.
    WriteText(from, "second");
    EXPECT_EQ(MoveFile(from, to), kErrorAlreadyExists);
    EXPECT_EQ(ReadFileText(to), "capture");
    // The refused move left the source in /dev/shm, so it is removed by hand.
    EXPECT_EQ(DeleteFile(from), kErrorSuccess);
}

TEST(FileDelete, SharedDeleteAllowsItAndMissingFileIsTold)
{
    TempDir dir;
    std::string path = dir.File("f.log").string();
    WriteText(path, "x");
    {
        // With kShareDelete the delete succeeds although the handle is still open; once that has
        // closed, a second delete finds no file.
        File open = File::Open(path, kAccessRead, kShareRead | kShareDelete, Disposition::OpenExisting);
        EXPECT_EQ(DeleteFile(path), kErrorSuccess);
    }
    EXPECT_EQ(DeleteFile(path), kErrorFileNotFound);
}

}  // namespace
}  // namespace tovik::platform
