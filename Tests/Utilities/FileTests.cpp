/*
 * Drives File against real files in a temporary folder made for each test. Most tests plant bytes
 * with MakeFile, run one File through Open, reads or writes and Close, and check the reported
 * position along with the data. Written content is read back from disk after Close. The retry
 * tests install a hook that runs after failed open attempts and shares two globals with the test
 * bodies, reset in SetUp. Logging counts as behaviour too: LogCapture shows which failures report
 * and which stay quiet.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Utilities/FileTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class FileTest : public TemporaryFolderTest
{
protected:
    // Uses EXPECT_TRUE because the fatal ASSERT macros return void and do not compile in a
    // function that returns a value. After a failed read the caller's comparison still runs.
    std::string ReadAll(const std::string& relative)
    {
        std::string content;
        EXPECT_TRUE(ReadStringFromFile(content, Path(relative)));
        return content;
    }
};

TEST_F(FileTest, PositionedReadsSeekOnlyWhenNeededAndStopAtTheEnd)
{
    MakeFile("data.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(Path("data.bin"), kReadPermission));
    EXPECT_EQ(file.GetPosition(), 0);

    char buffer[16] = {};
    EXPECT_EQ(file.Read(0, buffer, 4), 4u);
    // The buffer is reused, so bytes of an earlier read can remain behind a shorter one. Each
    // comparison therefore passes an explicit length.
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(file.GetPosition(), 4);

    // Continues where the last read stopped.
    EXPECT_EQ(file.Read(4, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "456");

    // Goes back.
    EXPECT_EQ(file.Read(1, buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "12");

    // A short count at the end is no error.
    EXPECT_EQ(file.Read(8, buffer, 10), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    // Only bytes 8 and 9 were left, so the position ends at 10, the file's length, and not at 8 +
    // 10 = 18.
    EXPECT_EQ(file.GetPosition(), 10);
    EXPECT_EQ(file.Read(10, buffer, 10), 0u);
    // Reading exactly at the end gives 0 bytes but keeps the position known, unlike the failed
    // seek in the next test, which turns it into -1.
    EXPECT_EQ(file.GetPosition(), 10);
}

TEST_F(FileTest, ReadAfterAFailedReadStillWorks)
{
    MakeFile("data.bin", "abc");
    File file;
    ASSERT_TRUE(file.Open(Path("data.bin"), kReadPermission));
    char buffer[4] = {};
    // A seek to a negative offset fails and marks the position unknown.
    EXPECT_EQ(file.Read(-5, buffer, 1), 0u);
    EXPECT_EQ(file.GetPosition(), -1);
    // Offset 0 cannot match an unknown position, so this read has to seek, and that makes the
    // stream usable again.
    EXPECT_EQ(file.Read(0, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST_F(FileTest, WritesAtThePositionAndReadsBackOnOneStream)
{
    // Ten dots make every byte that the writes leave alone visible in the later comparisons.
    MakeFile("data.bin", "..........");
    File file;
    ASSERT_TRUE(file.Open(Path("data.bin"), kReadWritePermission));

    ASSERT_TRUE(file.WriteAt(2, "AB", 2));
    EXPECT_EQ(file.GetPosition(), 4);
    // Write takes no offset and continues at 4, so "CD" fills bytes 4 and 5 and the position
    // becomes 6.
    ASSERT_TRUE(file.Write("CD", 2));
    EXPECT_EQ(file.GetPosition(), 6);

    // Reading right after writing, at the stored position and elsewhere.
    char buffer[10] = {};
    // Offset 6 is where the last write ended, so comparing offsets alone would find no seek
    // necessary. C stdio streams still need a flush or a seek when they switch from writing to
    // reading.
    EXPECT_EQ(file.Read(6, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "....");
    EXPECT_EQ(file.Read(0, buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), "..ABCD....");

    // Writing right after reading continues at the position.
    ASSERT_TRUE(file.Write("!", 1));
    // The full read left the position at 10, so the one byte written extends the file to 11.
    EXPECT_EQ(file.GetPosition(), 11);
    // ReadAll opens the file separately and could miss bytes still held in a stream buffer, so
    // Close comes first.
    file.Close();
    EXPECT_EQ(ReadAll("data.bin"), "..ABCD....!");
}

TEST_F(FileTest, WriteModeTruncatesAndReadWriteNeedsAnExistingFile)
{
    // The old content is longer than "new", so a missing truncation would leave a visible tail.
    MakeFile("data.bin", "old content");
    File file;
    ASSERT_TRUE(file.Open(Path("data.bin"), kWritePermission));
    ASSERT_TRUE(file.Write("new", 3));
    file.Close();
    EXPECT_EQ(ReadAll("data.bin"), "new");

    LogCapture log;
    // The closed File is used again. Read-write mode does not create a missing file, so this open
    // fails.
    EXPECT_FALSE(file.Open(Path("missing.bin"), kReadWritePermission, kSilentReturnOnOpenFail));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(FileTest, AppendStartsAtTheEndAndReadSeeksBackFirst)
{
    MakeFile("log.txt", "12345");
    File file;
    ASSERT_TRUE(file.Open(Path("log.txt"), kAppendPermission));
    // The position starts at the existing length, 5, so writing two bytes takes it to 7.
    EXPECT_EQ(file.GetPosition(), 5);
    ASSERT_TRUE(file.Write("67", 2));
    EXPECT_EQ(file.GetPosition(), 7);

    // An appending stream cannot be read: the read seeks to 0, fails, and
    // marks the position unknown.
    char buffer[4];
    EXPECT_EQ(file.Read(0, buffer, 4), 0u);
    EXPECT_EQ(file.GetPosition(), -1);

    // Appending still goes to the end.
    ASSERT_TRUE(file.Write("8", 1));
    file.Close();
    // "8" was written while the position was unknown and still follows "67", because append mode
    // sends a write to the end of the file.
    EXPECT_EQ(ReadAll("log.txt"), "12345678");
}

TEST_F(FileTest, OpenFailureIsLoggedUnlessSilent)
{
    File file;
    {
        LogCapture log;
        EXPECT_FALSE(file.Open(Path("missing.bin"), kReadPermission));
        // Fatal on purpose: the next line indexes the first message, which must exist.
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_EQ(log.Messages()[0], "Failed to open file at path: " + Path("missing.bin"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(file.Open(Path("missing.bin"), kReadPermission, kSilentReturnOnOpenFail));
        EXPECT_TRUE(log.Messages().empty());
    }
}

// The attempts a retrying Open reported as failed, and whether the file
// appears (complete, never half-written) after the first of them.
std::vector<int> gFailedOpenAttempts;
bool gMakeFileAfterFirstAttempt = false;

// The hook is a plain function pointer and cannot capture a test's locals, which is why it works
// through globals. Attempt numbers start at 1.
void RecordFailedOpenAttempt(const std::string& path, int failedAttempt)
{
    gFailedOpenAttempts.push_back(failedAttempt);
    if (gMakeFileAfterFirstAttempt && failedAttempt == 1)
    {
        // The unnamed stream is destroyed at the end of this statement, which closes the file. The
        // rename therefore moves finished content, and a retry cannot open a partial file.
        std::ofstream(path + ".tmp", std::ios::binary) << "here";
        std::filesystem::rename(path + ".tmp", path);
    }
}

class RetryingOpenTest : public FileTest
{
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        gFailedOpenAttempts.clear();
        gMakeFileAfterFirstAttempt = false;
        File::SetOpenRetryHookForTests(&RecordFailedOpenAttempt);
    }
    void TearDown() override
    {
        // The hook is process-wide, so it is removed here or retrying opens in later tests would
        // still call it.
        File::SetOpenRetryHookForTests(nullptr);
        FileTest::TearDown();
    }
};

TEST_F(RetryingOpenTest, GivesUpSilentlyAfterItsAttempts)
{
    LogCapture log;
    File file;
    // Silence has to cover the failed attempts in between as well as the final result.
    EXPECT_FALSE(file.Open(Path("missing.bin"), kReadPermission, kSilentReturnOnOpenFail | kRetryOnOpenFail));
    EXPECT_TRUE(log.Messages().empty());
    // Five attempts: the last one is not followed by a wait.
    EXPECT_EQ(gFailedOpenAttempts, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(RetryingOpenTest, FindsAFileThatAppearsMeanwhile)
{
    gMakeFileAfterFirstAttempt = true;
    File file;
    ASSERT_TRUE(file.Open(Path("late.bin"), kReadPermission, kRetryOnOpenFail));
    // Attempt 1 fails and the hook creates the file; attempt 2 succeeds and is not reported, which
    // leaves just {1}.
    EXPECT_EQ(gFailedOpenAttempts, std::vector<int>{1});
    char buffer[4];
    EXPECT_EQ(file.Read(0, buffer, 4), 4u);
}

TEST_F(FileTest, RelativePathsResolveAgainstTheCurrentDirectory)
{
    const std::string previous = GetCurrentDirectory();
    SetCurrentDirectory(m_Folder);
    MakeFile("relative.bin", "rel");
    File file;
    // The result is kept and asserted only after the directory is restored. A failing ASSERT
    // returns at once and would leave the changed directory to later tests.
    bool opened = file.Open("relative.bin", kReadPermission);
    SetCurrentDirectory(previous);
    ASSERT_TRUE(opened);
    // GetPath returns the path as it was passed in, not the resolved one.
    EXPECT_EQ(file.GetPath(), "relative.bin");
}

TEST_F(FileTest, OperationsOnAClosedFileFailAndLog)
{
    File file;
    LogCapture log;
    char buffer[1];
    EXPECT_EQ(file.Read(0, buffer, 1), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.WriteAt(0, "x", 1));
    EXPECT_FALSE(file.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(file.Close());
    // Five calls give three messages: one from Read and one from each write. Lock fails without
    // logging, and closing a File that was never opened counts as success.
    const std::vector<std::string> expected = {"Reading failed because the file was not opened",
                                               "Writing failed because the file was not opened",
                                               "Writing failed because the file was not opened"};
    EXPECT_EQ(log.Messages(), expected);
}

TEST_F(FileTest, ExclusiveLockShutsOutASecondOpen)
{
    MakeFile("locked.bin");
    File first;
    File second;
    ASSERT_TRUE(first.Open(Path("locked.bin"), kReadPermission));
    ASSERT_TRUE(second.Open(Path("locked.bin"), kReadPermission));

    // Both locks belong to one process and still conflict, so a lock is tied to its own open file.
    // The refused requests return false instead of waiting, which would hang this single thread.
    ASSERT_TRUE(first.Lock(kFileLockExclusive, false));
    EXPECT_FALSE(second.Lock(kFileLockShared, false));
    EXPECT_FALSE(second.Lock(kFileLockExclusive, false));
    ASSERT_TRUE(first.Lock(kFileLockUnlock, false));
    EXPECT_TRUE(second.Lock(kFileLockShared, false));
    // Shared locks coexist: the first File takes one while the second still holds its own.
    EXPECT_TRUE(first.Lock(kFileLockShared, false));
}
} // namespace
