#include "Tests/Support/TemporaryFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>

namespace
{
// The environment variable that names the test process's temporary root.
const char kTemporaryRootVariable[] = "ORVEX_TEST_TEMPORARY_ROOT";
// The platform layer's root of the player's own folders, which wins over the
// user's data folder.
const char kPlatformRootVariable[] = "ORVEX_ROOT";

// How the folders of the running test are named (NameTemporaryFoldersAfterTests).
struct TestFolderNaming
{
    std::mutex mutex;
    std::string (*runningTest)() = nullptr;
    bool random = false;
    // A digest of the full name of the test whose folders are being counted:
    // the same in the test process and in the test program executed anew.
    std::string test;
    unsigned next = 0;
    // True in a process whose temporary root came from its parent.
    bool rootInherited = false;
};

TestFolderNaming& FolderNaming()
{
    static TestFolderNaming naming;
    return naming;
}

std::string MakeFolderIn(const std::filesystem::path& parent, const std::string& name)
{
    std::string pattern = (parent / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    return pattern;
}
} // namespace

std::string MakeTemporaryFolder(const std::string& purpose)
{
    // A program without the test main (benchmarks, fuzz targets) gets a root
    // of its own on first use, removed with everything in it at exit.
    static TemporaryRoot processRoot;
    const char* root = std::getenv(kTemporaryRootVariable);
    const std::filesystem::path parent =
        root != nullptr && root[0] != '\0' ? std::filesystem::path(root) : std::filesystem::temp_directory_path();

    TestFolderNaming& naming = FolderNaming();
    std::string name;
    bool inherited = false;
    {
        const std::lock_guard<std::mutex> lock(naming.mutex);
        const std::string test = naming.random || naming.runningTest == nullptr ? std::string() : naming.runningTest();
        if (!test.empty())
        {
            char digest[2 * sizeof(size_t) + 1];
            std::snprintf(digest, sizeof(digest), "%0*zx", static_cast<int>(2 * sizeof(size_t)),
                          std::hash<std::string>()(test));
            if (naming.test != digest)
            {
                naming.test = digest;
                naming.next = 0;
            }
            name = "orvex-" + purpose + "-" + naming.test + "-" + std::to_string(naming.next++);
        }
        inherited = naming.rootInherited;
    }
    if (name.empty())
        return MakeFolderIn(parent, "orvex-" + purpose);

    const std::filesystem::path folder = parent / name;
    std::error_code error;
    if (!inherited)
        std::filesystem::remove_all(folder, error);
    // No error when the folder is there already (the test process made it).
    std::filesystem::create_directory(folder, error);
    return error ? std::string() : folder.string();
}

std::string TemporaryRootFolder()
{
    const char* root = std::getenv(kTemporaryRootVariable);
    return root != nullptr ? std::string(root) : std::string();
}

void NameTemporaryFoldersAfterTests(std::string (*runningTest)())
{
    TestFolderNaming& naming = FolderNaming();
    const std::lock_guard<std::mutex> lock(naming.mutex);
    naming.runningTest = runningTest;
}

void RestartTemporaryFolderSequence()
{
    TestFolderNaming& naming = FolderNaming();
    const std::lock_guard<std::mutex> lock(naming.mutex);
    naming.test.clear();
}

void NameTemporaryFoldersAtRandom()
{
    TestFolderNaming& naming = FolderNaming();
    const std::lock_guard<std::mutex> lock(naming.mutex);
    naming.random = true;
}

TemporaryRoot::TemporaryRoot()
{
    const char* inherited = std::getenv(kTemporaryRootVariable);
    if (inherited != nullptr && inherited[0] != '\0')
    {
        TestFolderNaming& naming = FolderNaming();
        const std::lock_guard<std::mutex> lock(naming.mutex);
        naming.rootInherited = true;
        return;
    }
    m_Owned = MakeFolderIn(std::filesystem::temp_directory_path(), "orvex-tests");
    if (!m_Owned.empty())
        setenv(kTemporaryRootVariable, m_Owned.c_str(), 1);
}

TemporaryRoot::~TemporaryRoot()
{
    if (m_Owned.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_Owned, ignored);
    unsetenv(kTemporaryRootVariable);
    if (m_NamedPlatformRoot)
        unsetenv(kPlatformRootVariable);
}

void TemporaryRoot::NamePlatformRootInside()
{
    if (m_Owned.empty())
        return;
    // Made by the platform layer when first asked for.
    const std::string root = (std::filesystem::path(m_Owned) / "platform-root").string();
    setenv(kPlatformRootVariable, root.c_str(), 1);
    m_NamedPlatformRoot = true;
}
