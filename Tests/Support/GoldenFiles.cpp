#include "Tests/Support/GoldenFiles.h"

#include "Tests/Support/TestPaths.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace GoldenFiles
{
namespace
{
std::string ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path().string() : executable.parent_path().string();
}
} // namespace

bool UpdateRequested()
{
    const char* value = std::getenv("ORVEX_UPDATE_GOLDENS");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::string GoldenPath(const std::string& area, const std::string& name, const std::string& extension)
{
    return (std::filesystem::path(TestsSourceFolder()) / area / "Golden" / (name + extension)).string();
}

std::string OutputFolder(const std::string& area)
{
    if (const char* folder = std::getenv("ORVEX_GOLDEN_OUTPUT_DIR"); folder != nullptr && folder[0] != '\0')
        return (std::filesystem::path(folder) / area).string();
    return (std::filesystem::path(ExecutableFolder()) / "GoldenOutput" / area).string();
}
} // namespace GoldenFiles
