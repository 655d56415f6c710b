/*
 * Tests the free functions that resolve paths, read and write whole files, list, create and delete
 * folders, probe for locks and name the application's folders. Most of them run on real files
 * planted in a temporary folder. Two settings outlive a test unless put back, the current
 * directory and the platform root, so each fixture resets the one its tests change before the
 * folder is removed. Where a test needs a symbolic link or a lock held from outside, it makes the
 * system calls directly.
 */
#include "Runtime/Utilities/FileUtilities.h"

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Utilities/FileTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
class FileUtilitiesTest : public TemporaryFolderTest
{
protected:
    void TearDown() override
    {
        // Runs before the base class deletes the folder, so the current directory does not go on
        // naming a folder that is gone.
        SetCurrentDirectory(m_PreviousCurrentDirectory);
        TemporaryFolderTest::TearDown();
    }

    // Initialised when the fixture object is constructed, before the test body can change the
    // directory. GoogleTest constructs a new fixture for each test.
    std::string m_PreviousCurrentDirectory = GetCurrentDirectory();
};

TEST_F(FileUtilitiesTest, AbsolutePathsAndTheCurrentDirectory)
{
    EXPECT_TRUE(IsAbsolutePath("/a"));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));

    // This folder need not exist: the path is handed back as set and only joined in front of
    // relative names.
    SetCurrentDirectory("/data/folder");
    EXPECT_EQ(GetCurrentDirectory(), "/data/folder");
    EXPECT_EQ(PathToAbsolutePath("mainData"), "/data/folder/mainData");
    EXPECT_EQ(PathToAbsolutePath("/other/file"), "/other/file");

    SetCurrentDirectory(m_Folder);
    MakeFile("mainData");
    EXPECT_TRUE(IsFileCreated("mainData"));
    EXPECT_TRUE(IsFileCreated(PathJoin(m_Folder, "mainData")));
}

TEST_F(FileUtilitiesTest, WholeFileRoundTrip)
{
    // The explicit length keeps the zero byte: 5 for "bytes", 1 for the zero and 9 for "with zero"
    // make 15. Built from the pointer alone, the string would stop after 5.
    std::string data("bytes\0with zero", 15);
    ASSERT_TRUE(WriteBytesToFile(data.data(), data.size(), Path("round.bin")));
    EXPECT_EQ(GetFileLength(Path("round.bin")), data.size());

    std::string read;
    ASSERT_TRUE(ReadStringFromFile(read, Path("round.bin")));
    EXPECT_EQ(read, data);

    char prefix[5];
    // Asking for fewer bytes than the file holds succeeds and yields its beginning.
    EXPECT_TRUE(ReadFromFile(Path("round.bin"), prefix, sizeof(prefix)));
    EXPECT_EQ(std::string(prefix, 5), "bytes");
    char tooMuch[32];
    // 32 bytes are wanted and 15 exist. Here that is a failure, while File::Read would return a
    // short count.
    EXPECT_FALSE(ReadFromFile(Path("round.bin"), tooMuch, sizeof(tooMuch)));

    // Rewriting truncates.
    ASSERT_TRUE(WriteBytesToFile("ab", 2, Path("round.bin")));
    ASSERT_TRUE(ReadStringFromFile(read, Path("round.bin")));
    EXPECT_EQ(read, "ab");

    // Empty files read as empty strings.
    ASSERT_TRUE(WriteBytesToFile("", 0, Path("empty.bin")));
    // The old value shows that reading an empty file clears the string and does not just leave it
    // untouched.
    read = "stale";
    ASSERT_TRUE(ReadStringFromFile(read, Path("empty.bin")));
    EXPECT_EQ(read, "");
}

TEST_F(FileUtilitiesTest, WholeFileOperationsOnMissingFilesAndFolders)
{
    std::string read;
    EXPECT_FALSE(ReadStringFromFile(read, Path("missing")));
    // A missing file also has length 0, so the length alone cannot tell it from an empty one.
    EXPECT_EQ(GetFileLength(Path("missing")), 0u);
    char buffer[1];
    EXPECT_FALSE(ReadFromFile(Path("missing"), buffer, 1));

    // A folder is not a file to read.
    EXPECT_FALSE(ReadStringFromFile(read, m_Folder));
    EXPECT_FALSE(ReadFromFile(m_Folder, buffer, 1));

    // Created only now, so it counts nothing that the failed reads above may have logged.
    LogCapture log;
    EXPECT_FALSE(WriteBytesToFile("x", 1, Path("no/such/folder/file")));
    EXPECT_EQ(log.Messages().size(), 1u);
}

TEST_F(FileUtilitiesTest, IgnoredDirectoryEntries)
{
    // Ignored are the empty name, names with a leading dot, "cvs" as the whole name, a trailing
    // tilde and the extension ".tmp", the last two words in either case. The false rows mark the
    // limits: "xtmp" lacks the dot, "x.tmpl" goes on after it and "~notes" has its tilde in front.
    const struct
    {
        const char* name;
        bool ignored;
    } cases[] = {
        {"", true},         {".svn", true},    {".", true},         {"CVS", true},     {"cvs", true},
        {"notes~", true},   {"x.TMP", true},   {"x.tmp", true},     {".tmp", true},    {"tmp", false},
        {"cvsfile", false}, {"x.tmpl", false}, {"file.txt", false}, {"~notes", false}, {"xtmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIgnoredDirectoryEntry(c.name, strlen(c.name)), c.ignored) << "'" << c.name << "'";
}

TEST_F(FileUtilitiesTest, FolderContentsSkipIgnoredEntriesAndUseThePathAsGiven)
{
    for (const char* name : {".svn", "CVS", "notes~", "x.TMP", "tmp", "b.txt", "a.txt"})
        MakeFile(name);
    ASSERT_TRUE(CreateDirectory(Path("sub")));

    std::set<std::string> contents;
    ASSERT_TRUE(GetFolderContentsAtPath(m_Folder, contents));
    // Four of the seven files are dropped. "tmp" stays because it has no dot, and the folder "sub"
    // is listed alongside the files.
    EXPECT_EQ(contents, (std::set<std::string>{Path("a.txt"), Path("b.txt"), Path("sub"), Path("tmp")}));

    // A relative folder is resolved for listing but joined as given.
    SetCurrentDirectory(PathParentDirectory(m_Folder));
    std::set<std::string> relative;
    ASSERT_TRUE(GetFolderContentsAtPath(PathFileName(m_Folder), relative));
    // The parent is current, so the bare folder name is enough to find it, and the entries begin
    // with that name and not with an absolute path.
    EXPECT_EQ(relative.count(PathFileName(m_Folder) + "/a.txt"), 1u);

    std::set<std::string> none;
    EXPECT_FALSE(GetFolderContentsAtPath(Path("missing"), none));
}

TEST_F(FileUtilitiesTest, CreateDirectoryMakesOneLevel)
{
    EXPECT_FALSE(CreateDirectory(Path("missing/child")));
    EXPECT_FALSE(IsDirectoryCreated(Path("missing")));

    EXPECT_TRUE(CreateDirectory(Path("one")));
    EXPECT_TRUE(IsDirectoryCreated(Path("one")));
    // A folder that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(CreateDirectory(Path("one")));

    MakeFile("file");
    EXPECT_FALSE(CreateDirectory(Path("file")));
    // The refused call must leave the file that occupies the name as it was.
    EXPECT_TRUE(IsFileCreated(Path("file")));
    EXPECT_FALSE(IsDirectoryCreated(Path("file")));
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursiveMakesMissingParents)
{
    ASSERT_TRUE(CreateDirectory(Path("a")));
    // "a" exists already, so only "b" and "c" have to be made.
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c")));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b")));
    EXPECT_TRUE(IsDirectoryCreated(Path("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(Path("a/b/c")));

    MakeFile("a/file");
    // A file in the way fails the call, both as the last part of the path and, on the next line,
    // as a parent.
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file")));
    EXPECT_FALSE(CreateDirectoryRecursive(Path("a/file/below")));

    // Relative paths need a current directory to climb to.
    SetCurrentDirectory(m_Folder);
    EXPECT_TRUE(CreateDirectoryRecursive("x/y/z"));
    EXPECT_TRUE(IsDirectoryCreated(Path("x/y/z")));
}

TEST_F(FileUtilitiesTest, DeleteRemovesTreesButNotLinkTargets)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("tree/a/b")));
    MakeFile("tree/a/b/file");
    // Folder listings leave out dot names. A delete that skipped them too would leave the folder
    // non-empty, and it could not be removed.
    MakeFile("tree/.hidden");
    ASSERT_TRUE(CreateDirectory(Path("outside")));
    MakeFile("outside/keep");
    // The link leads out of the tree. Deleting must remove the link itself; following it would
    // take "outside/keep" as well.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/link").c_str()), 0);

    EXPECT_TRUE(DeleteFileOrDirectory(Path("tree")));
    EXPECT_FALSE(IsDirectoryCreated(Path("tree")));
    EXPECT_TRUE(IsFileCreated(Path("outside/keep")));

    EXPECT_TRUE(DeleteFileOrDirectory(Path("outside/keep")));
    EXPECT_FALSE(IsFileCreated(Path("outside/keep")));
    EXPECT_FALSE(DeleteFileOrDirectory(Path("missing")));

    // An empty path never takes the current directory with it.
    SetCurrentDirectory(m_Folder);
    EXPECT_FALSE(DeleteFileOrDirectory(""));
    EXPECT_TRUE(IsDirectoryCreated(m_Folder));
}

TEST_F(FileUtilitiesTest, InUseFollowsAdvisoryLocksHeldElsewhere)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("cache/sub")));
    MakeFile("cache/sub/data");
    MakeFile("cache/other");
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("cache")));
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("missing")));

    int descriptor = open(Path("cache/sub/data").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // Even a shared lock has to count as in use. A probe that asked for a shared lock would be
    // granted one and miss it.
    ASSERT_EQ(flock(descriptor, LOCK_SH), 0);
    EXPECT_TRUE(IsFileOrDirectoryInUse(Path("cache/sub/data")));
    // The lock sits two levels down, in cache/sub/data, and still marks the top folder, while the
    // sibling file stays free.
    EXPECT_TRUE(IsFileOrDirectoryInUse(Path("cache")));
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("cache/other")));

    flock(descriptor, LOCK_UN);
    EXPECT_FALSE(IsFileOrDirectoryInUse(Path("cache")));
    close(descriptor);

    // The test's own probe released its lock: a lock can be taken again.
    descriptor = open(Path("cache/other").c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // LOCK_NB turns a lock left behind by the probe into a failed check instead of a test that
    // hangs.
    EXPECT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0);
    close(descriptor);
}

class ApplicationFoldersTest : public TemporaryFolderTest
{
protected:
    void TearDown() override
    {
        // The platform root is shared state and must not go on naming the folder that the base
        // class removes next.
        SetPlatformRoot("");
        TemporaryFolderTest::TearDown();
    }
};

TEST_F(ApplicationFoldersTest, DataFoldersComeFromTheBundle)
{
    SetPlatformRoot(m_Folder);
    EXPECT_EQ(AppDataFolderPath(), Path("Bundle/Data"));
    EXPECT_EQ(AppRawFolderPath(), Path("Bundle/Data/Raw"));
}

TEST_F(ApplicationFoldersTest, UserFoldersAreCreatedOrEmpty)
{
    SetPlatformRoot(m_Folder);
    // Deleting succeeds only on something that exists, so the folder was there and is now gone.
    // The next call has to create it again.
    ASSERT_TRUE(DeleteFileOrDirectory(GetDocumentsDirectory()));
    EXPECT_EQ(GetPersistentDataPath(), Path("Documents"));
    EXPECT_TRUE(IsDirectoryCreated(Path("Documents")));
    EXPECT_EQ(GetTemporaryCachePath(), Path("Caches"));
    EXPECT_TRUE(IsDirectoryCreated(Path("Caches")));

    // A root below a file cannot hold folders.
    MakeFile("file");
    SetPlatformRoot(Path("file/root"));
    // Failure comes back as an empty path, so a caller must test for that before joining a file
    // name to it.
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(GetTemporaryCachePath(), "");
}
} // namespace
