/*
 * Finds golden files and their output folder, and replaces goldens in two phases. StageUpdate
 * writes the new form into a staging folder and appends a line to a list there; the golden itself
 * stays as it is. FinishTestUpdates later reads that list, replaces the goldens if the test
 * passed, and removes the folder either way. The list on disk is the only link between the phases,
 * so forms staged by child processes sharing the temporary root are found too.
 */
#include "Tests/Support/GoldenFiles.h"

#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace GoldenFiles
{
namespace
{
// Falls back to the current directory when the link cannot be read.
std::string ExecutableFolder()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path().string() : executable.parent_path().string();
}

// The staged forms and their list ("<golden>\t<staged form>" a line) lie in
// the temporary root, which the test's fresh processes share with it and
// which goes with the test process.
std::filesystem::path StagingFolder()
{
    // An empty path tells both callers that there is no temporary root; joining the folder name to
    // an empty root would give a path relative to the current directory.
    const std::string root = TemporaryRootFolder();
    return root.empty() ? std::filesystem::path() : std::filesystem::path(root) / "golden-updates";
}

const char kStagedList[] = "staged.list";

// Appends one line in one write, so that lines of several processes never
// interleave.
bool AppendLine(const std::filesystem::path& path, const std::string& line)
{
    // O_APPEND makes each write land at the end of the file as it is then, whichever process wrote
    // last. A short write is reported as failure.
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    const bool written = write(file, line.data(), line.size()) == ssize_t(line.size());
    // close comes first in the condition so that the descriptor is released even when the write
    // failed.
    return close(file) == 0 && written;
}

// Replaces the golden by the staged form: a copy beside it renamed over it,
// so that a golden is never left half written.
bool Replace(const std::filesystem::path& golden, const std::filesystem::path& staged)
{
    std::error_code error;
    std::filesystem::create_directories(golden.parent_path(), error);
    // The copy sits in the golden's own folder because a rename cannot cross file systems, and the
    // staging folder may be on another one.
    const std::filesystem::path copy = golden.string() + ".new";
    if (!error)
        std::filesystem::copy_file(staged, copy, std::filesystem::copy_options::overwrite_existing, error);
    // Each step is guarded by the one before, since a later successful call would clear error and
    // hide the failure.
    if (!error)
        std::filesystem::rename(copy, golden, error);
    return !error;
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
    // A variable set to an empty string counts as unset.
    if (const char* folder = std::getenv("ORVEX_GOLDEN_OUTPUT_DIR"); folder != nullptr && folder[0] != '\0')
        return (std::filesystem::path(folder) / area).string();
    return (std::filesystem::path(ExecutableFolder()) / "GoldenOutput" / area).string();
}

// Returns success once the new form is staged, so the calling assertion passes and the test can go
// on to stage further goldens; the mismatch is printed instead. If staging fails, the original
// failure comes back with the reason added.
testing::AssertionResult StageUpdate(const std::string& goldenPath, testing::AssertionResult failure,
                                     const std::function<bool(const std::string& path)>& write)
{
    const std::filesystem::path folder = StagingFolder();
    if (folder.empty())
        return failure << " (not staged to replace the golden: this process has no temporary root)";
    // The process id keeps processes apart and the counter keeps calls within one process apart,
    // giving names such as 812-0-mix.wav.
    static std::atomic<unsigned> next{0};
    const std::filesystem::path staged = folder / (std::to_string(getpid()) + "-" + std::to_string(next++) + "-" +
                                                   std::filesystem::path(goldenPath).filename().string());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The list line is added only after the form was written, so a failed write is never listed.
    if (error || !write(staged.string()) ||
        !AppendLine(folder / kStagedList, goldenPath + "\t" + staged.string() + "\n"))
        return failure << " (could not stage " << staged.string() << " to replace the golden)";
    std::printf("[golden] %s\n[golden] staged to replace %s if the test passes\n", failure.message(),
                goldenPath.c_str());
    std::fflush(stdout);
    return testing::AssertionSuccess();
}

// Meant to run after the test's result is known and its child processes have finished staging.
// When nothing was staged the list does not open and the loop is skipped. A golden staged twice
// ends up with the later form, as lines are handled in order.
void FinishTestUpdates(bool testPassed)
{
    const std::filesystem::path folder = StagingFolder();
    if (folder.empty())
        return;
    std::ifstream list(folder / kStagedList);
    for (std::string line; std::getline(list, line);)
    {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string golden = line.substr(0, tab);
        if (!testPassed)
            std::printf("[golden] kept %s: its test did not pass\n", golden.c_str());
        else if (Replace(golden, line.substr(tab + 1)))
            std::printf("[golden] wrote %s\n", golden.c_str());
        else
            std::printf("[golden] could not write %s\n", golden.c_str());
    }
    std::fflush(stdout);
    std::error_code ignored;
    // Removed whatever the result, so that a later call does not apply these entries again.
    std::filesystem::remove_all(folder, ignored);
}
} // namespace GoldenFiles
