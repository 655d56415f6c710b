#include "Tests/Support/TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
// The environment variable that names the test process's temporary root.
const char kTemporaryRootVariable[] = "ORVEX_TEST_TEMPORARY_ROOT";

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
    return MakeFolderIn(parent, "orvex-" + purpose);
}

TemporaryRoot::TemporaryRoot()
{
    const char* inherited = std::getenv(kTemporaryRootVariable);
    if (inherited != nullptr && inherited[0] != '\0')
        return;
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
}
