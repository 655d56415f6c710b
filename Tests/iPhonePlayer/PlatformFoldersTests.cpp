/*
 * Checks where the phone's folders lie on this host and which setting decides it. A root given to
 * SetPlatformRoot goes before ORVEX_ROOT, and with neither the root comes from XDG_DATA_HOME, then
 * HOME. The folders hang below that root, except that the bundle and data folders can also be set
 * on their own. The root and the environment belong to the whole process, so the fixture clears
 * both before a test and puts the variables back after it.
 */
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Utilities/FileTestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
// Keeps the environment variables the root depends on and restores them, and
// forgets any set root, around each test.
class PlatformFoldersTest : public TemporaryFolderTest
{
protected:
    void SetUp() override
    {
        TemporaryFolderTest::SetUp();
        for (const char* name : kVariables)
        {
            const char* value = getenv(name);
            // An unset variable is kept as nullopt and not as an empty text, so that TearDown can
            // unset it again instead of leaving it set but empty.
            m_Saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        SetPlatformRoot("");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_Saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        SetPlatformRoot("");
        TemporaryFolderTest::TearDown();
    }

    // A variable that a test here changes must be in this list, or its value outlives the test.
    static constexpr const char* kVariables[] = {"ORVEX_ROOT", "XDG_DATA_HOME", "HOME"};
    std::vector<std::pair<std::string, std::optional<std::string>>> m_Saved;
};

TEST_F(PlatformFoldersTest, FoldersLieUnderTheSetRoot)
{
    SetPlatformRoot(m_Folder);
    EXPECT_EQ(GetPlatformRoot(), m_Folder);
    EXPECT_EQ(GetBundlePath(), Path("Bundle"));
    EXPECT_EQ(GetCachesDirectory(), Path("Caches"));
    EXPECT_EQ(GetDocumentsDirectory(), Path("Documents"));
    EXPECT_EQ(GetLibraryDirectory(), Path("Library"));

    // The phone's user folders exist once asked for; the bundle is never made.
    EXPECT_TRUE(IsDirectoryCreated(Path("Caches")));
    EXPECT_TRUE(IsDirectoryCreated(Path("Documents")));
    EXPECT_TRUE(IsDirectoryCreated(Path("Library")));
    EXPECT_FALSE(IsDirectoryCreated(Path("Bundle")));
}

TEST_F(PlatformFoldersTest, MissingRootIsCreatedWithItsFolders)
{
    SetPlatformRoot(Path("deep/root"));
    EXPECT_EQ(GetLibraryDirectory(), Path("deep/root/Library"));
    EXPECT_TRUE(IsDirectoryCreated(Path("deep/root/Library")));
}

TEST_F(PlatformFoldersTest, EnvironmentGivesTheRootAndTheOptionWins)
{
    setenv("ORVEX_ROOT", Path("fromEnvironment").c_str(), 1);
    EXPECT_EQ(GetPlatformRoot(), Path("fromEnvironment"));
    EXPECT_EQ(GetDocumentsDirectory(), Path("fromEnvironment/Documents"));

    SetPlatformRoot(Path("fromOption"));
    EXPECT_EQ(GetPlatformRoot(), Path("fromOption"));
    EXPECT_EQ(GetDocumentsDirectory(), Path("fromOption/Documents"));

    // Forgetting the option goes back to the environment.
    SetPlatformRoot("");
    EXPECT_EQ(GetPlatformRoot(), Path("fromEnvironment"));
}

TEST_F(PlatformFoldersTest, DefaultRootFollowsXdgDataHomeThenHome)
{
    setenv("HOME", Path("home").c_str(), 1);
    setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    SetPlatformRoot("");
    EXPECT_EQ(GetPlatformRoot(), Path("data/orvex"));

    // A relative XDG_DATA_HOME is not a valid setting and is passed over.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    // The root is forgotten after each change to the environment, so the next check holds whether
    // or not a root worked out earlier is kept.
    SetPlatformRoot("");
    EXPECT_EQ(GetPlatformRoot(), Path("home/.local/share/orvex"));

    unsetenv("XDG_DATA_HOME");
    SetPlatformRoot("");
    EXPECT_EQ(GetPlatformRoot(), Path("home/.local/share/orvex"));
    EXPECT_EQ(GetCachesDirectory(), Path("home/.local/share/orvex/Caches"));
}

TEST_F(PlatformFoldersTest, RelativeRootsAreTakenAgainstTheWorkingDirectory)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(m_Folder.c_str()), 0);
    SetPlatformRoot("relative");
    setenv("ORVEX_ROOT", "fromEnvironment", 1);
    std::string fromOption = GetPlatformRoot();
    SetPlatformRoot("");
    std::string fromEnvironment = GetPlatformRoot();
    // The working directory is shared by the whole process, so both roots are taken into strings
    // first and the directory is put back before they are compared. A failed comparison then
    // cannot leave later tests inside the temporary folder.
    ASSERT_EQ(chdir(previous), 0);

    // mkdtemp's folder may sit behind a link; compare the real paths.
    char real[4096];
    ASSERT_NE(realpath(m_Folder.c_str(), real), nullptr);
    EXPECT_EQ(fromOption, std::string(real) + "/relative");
    EXPECT_EQ(fromEnvironment, std::string(real) + "/fromEnvironment");
}

TEST_F(PlatformFoldersTest, ExcludeFromBackupSetsTheAttribute)
{
    MakeFile("cached");
    // The result is only checked after the skip below, because on a file system without user
    // attributes setting the attribute cannot succeed either.
    const int result = ExcludeFromBackup(Path("cached"));
    unsigned char value[4] = {};
    ssize_t size = getxattr(Path("cached").c_str(), "user.com.apple.MobileBackup", value, sizeof(value));
    if (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    EXPECT_EQ(result, 0);
    // The attribute is a single byte of value 1; the buffer has room for four, so a longer value
    // does not pass as one byte.
    ASSERT_EQ(size, 1);
    EXPECT_EQ(value[0], 1);
}

TEST_F(PlatformFoldersTest, ExcludeFromBackupReportsAMissingPath)
{
    // Cleared so that an ENOENT left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(ExcludeFromBackup(Path("missing")), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(PlatformFoldersTest, TheShellsBundleAndDataFoldersWinOverTheRoot)
{
    SetPlatformRoot(m_Folder);
    EXPECT_EQ(GetBundlePath(), Path("Bundle"));
    EXPECT_EQ(GetDataFolderPath(), Path("Bundle/Data"));

    SetBundlePath(Path("build"));
    EXPECT_EQ(GetBundlePath(), Path("build"));
    EXPECT_EQ(GetDataFolderPath(), Path("build/Data"));

    SetDataFolderPath(Path("elsewhere/Levels"));
    EXPECT_EQ(GetDataFolderPath(), Path("elsewhere/Levels"));
    EXPECT_EQ(GetBundlePath(), Path("build"));

    // TearDown forgets only the root, so the test itself must clear the data folder and the
    // bundle, or later tests would still get them. With both empty the paths fall back to the
    // root's Bundle/Data.
    SetDataFolderPath("");
    SetBundlePath("");
    EXPECT_EQ(GetDataFolderPath(), Path("Bundle/Data"));
    SetPlatformRoot("");
}
} // namespace
